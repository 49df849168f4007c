// Mapping files: a new file is made zero-filled and exclusive; an existing one maps whole and
// shares its bytes with other mappings.
#include "foundation/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace molt {
namespace {

TEST(MappedFileTest, CreateWriteAndReopen) {
  char dir[] = "/tmp/molt_map_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/f.bin";
  MappedFile a;
  ASSERT_TRUE(a.CreateNew(path.c_str(), 10000));
  EXPECT_EQ(a.data()[9999], 0);
  a.data()[5000] = 42;
  MappedFile again;
  EXPECT_FALSE(again.CreateNew(path.c_str(), 10));  // exists
  ASSERT_TRUE(again.OpenExisting(path.c_str()));
  EXPECT_EQ(again.size(), 10000);
  EXPECT_EQ(again.data()[5000], 42);
  again.data()[1] = 7;
  EXPECT_EQ(a.data()[1], 7);  // one file, shared
  a.Close();
  EXPECT_FALSE(a.IsOpen());
  EXPECT_FALSE(a.OpenExisting(dir));  // a folder
  EXPECT_FALSE(a.OpenExisting((std::string(dir) + "/none").c_str()));
  EXPECT_FALSE(a.CreateNew((std::string(dir) + "/zero").c_str(), 0));
  again.Close();
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace molt
