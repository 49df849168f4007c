/*
 * Tests two helpers. WindowsEnvironment must return a variable set through the wide API as whole
 * UTF-8. The path display hook that InstallWindowsPathDisplay fits into DisplayPath must change
 * what DisplayPath shows until SetPathDisplay(nullptr) removes it.
 */
#include "foundation/win32/wine_paths.h"

#include <windows.h>

#include <string>

#include "foundation/display_path.h"
#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/win32_ui.h"

namespace molt {
namespace {

// Values with non-ASCII characters come back whole: as UTF-8 they are longer than the UTF-16
// units the system counts.
TEST(WindowsEnvironmentTest, NonAsciiValuesComeBackWhole) {
  const char* values[] = {
      "C:\\Users\\J\xC3\xBCrgen\\Moltrave",
      "Z:\\home\\\xE6\x97\xA5\xE6\x9C\xAC\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF",
      "x",
  };
  for (const char* value : values) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOLTRAVE_TEST_VALUE", WideFromUtf8(value).c_str()));
    EXPECT_EQ(WindowsEnvironment("MOLTRAVE_TEST_VALUE"), value);
  }
  SetEnvironmentVariableW(L"MOLTRAVE_TEST_VALUE", nullptr);
  // Once the variable is deleted, the result is an empty string.
  EXPECT_EQ(WindowsEnvironment("MOLTRAVE_TEST_VALUE"), "");
}

TEST(WindowsEnvironmentTest, MessagesShowWindowsPaths) {
  InstallWindowsPathDisplay();
  EXPECT_STREQ(DisplayPath("/tmp/prefs14.dat").Text(), "Z:\\tmp\\prefs14.dat");
  // Relative paths are shown unchanged, since only absolute POSIX paths have a drive form.
  EXPECT_STREQ(DisplayPath("relative/name").Text(), "relative/name");
  SetPathDisplay(nullptr);
  EXPECT_STREQ(DisplayPath("/tmp/prefs14.dat").Text(), "/tmp/prefs14.dat");
}

}  // namespace
}  // namespace molt
