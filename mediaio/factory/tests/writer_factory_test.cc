// The writer table's names and SaveImageFile's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "imaging/buffers/buffer_create.h"
#include "imaging/test_support/temp_folder.h"
#include "mediaio/factory/writer_factory.h"

namespace molt {
namespace {

// Only the three-letter names are in the table, so "jpeg" and "tiff" give none, and the movie
// types have no maker here.
TEST(WriterFactory, UnknownTypesGiveNone) {
  for (const char* type : {"jpeg", "tiff", "", "xyz", "mp4", "mov", "avi"}) {
    std::unique_ptr<BaseMovieOutput> w(NewMovieOutputOfType(type));
    EXPECT_EQ(w, nullptr) << type;
  }
  EXPECT_EQ(NewMovieOutputOfType(nullptr), nullptr);
}

// A name whose last part has no extension selects no writer, so SaveImageFile fails before
// anything is written; stat failing shows no file was created.
TEST(SaveImageFile, NamesWithoutExtensionWriteNothing) {
  TempFolder folder;
  ImgBuffer* image = NewGeneric24OrEmpty(4, 4, nullptr);
  image->AddRef();
  const std::string name = folder.File("out.0001");
  EXPECT_FALSE(SaveImageFile(name.c_str(), image, nullptr, 1.0));
  struct stat st;
  EXPECT_NE(stat(name.c_str(), &st), 0);
  EXPECT_FALSE(SaveImageFile(nullptr, image, nullptr, 1.0));
  // A null image is refused even when the extension has a writer.
  EXPECT_FALSE(SaveImageFile(folder.File("a.png").c_str(), nullptr, nullptr, 1.0));
  image->Release();
}

}  // namespace
}  // namespace molt
