#include "shell/startup/program_services.h"

#include <gtest/gtest.h>

#include "imaging/fetch/frame_processor.h"
#include "imaging/readers/disk_cache_seam.h"
#include "imaging/readers/image_file.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/requests/request_tables.h"

namespace molt {
namespace {

// Every seam a shot's frames pass through is filled once the program's services are in.
TEST(ProgramServicesTest, FootageSeamsAreFilled) {
  InstallProgramServices();
  EXPECT_NE(DiskCache(), nullptr);
  ASSERT_NE(ColorTables(), nullptr);
  EXPECT_NE(ColorTables()->apply16, nullptr);

  const ReaderFactory factory = SetReaderFactory(nullptr);
  EXPECT_NE(factory, nullptr);
  SetReaderFactory(factory);
  const ImageFileReader still = SetImageFileReader(nullptr);
  EXPECT_NE(still, nullptr);
  SetImageFileReader(still);
  const FrameProcessor processor = SetFrameProcessor(nullptr);
  EXPECT_NE(processor, nullptr);
  SetFrameProcessor(processor);
}

// Start-up may run again (a batch run after the program's own start): nothing is doubled.
TEST(ProgramServicesTest, InstallingTwiceKeepsTheSameServices) {
  InstallProgramServices();
  const DiskCacheServices* disk = DiskCache();
  const ColorTableServices* colours = ColorTables();
  InstallProgramServices();
  EXPECT_EQ(DiskCache(), disk);
  EXPECT_EQ(ColorTables(), colours);
}

}  // namespace
}  // namespace molt
