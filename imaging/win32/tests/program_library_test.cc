// Libraries are loaded from the program folder and from nowhere else.
#include "imaging/win32/program_library.h"

#include <windows.h>

#include <string>

#include "foundation/app_folders.h"
#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"

namespace molt {
namespace {

class ProgramLibraryTest : public ::testing::Test {
 protected:
  ProgramLibraryTest() : saved_(ProgramPath().Text()) {}
  ~ProgramLibraryTest() override { SetProgramPath(saved_.c_str()); }

  // Pretends the program lives in the system folder, where the system's libraries are.
  void ProgramInSystemFolder() {
    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::string folder = PosixPathFromWindows(Utf8FromWide(system).c_str());
    ASSERT_FALSE(folder.empty());
    SetProgramPath((folder + "/moltrave64.exe").c_str());
  }

  std::string saved_;
};

TEST_F(ProgramLibraryTest, LoadsFromTheProgramFolderOnly) {
  ProgramInSystemFolder();
  HMODULE version = LoadProgramLibrary("version.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_NE(GetProcAddress(version, "GetFileVersionInfoSizeW"), nullptr);
  FreeLibrary(version);
  EXPECT_EQ(LoadProgramLibrary("no_such_reader_library.dll"), nullptr);
  EXPECT_EQ(LoadProgramLibrary(""), nullptr);

  // A system library is not found from another program folder.
  SetProgramPath("/tmp/moltrave_nowhere/moltrave64.exe");
  EXPECT_EQ(LoadProgramLibrary("version.dll"), nullptr);
}

}  // namespace
}  // namespace molt
