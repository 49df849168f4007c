// Starts moltrave64 as a separate process, as a user would, and checks its start-up.
#include <windows.h>

#include <ftw.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/win32_ui.h"
#include "foundation/win32/wine_paths.h"

namespace molt {
namespace {

std::string ProgramBeside(const char* name) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self);
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}

struct Child {
  PROCESS_INFORMATION pi = {};
  bool Start(const std::string& args) {
    std::string line = "\"" + ProgramBeside("moltrave64.exe") + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  DWORD Wait() {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
  }
};

// Polls for a top-level window of the given class and title that belongs to the process.
HWND FindProcessWindow(DWORD pid, const char* cls, const char* title) {
  for (int i = 0; i < 300; ++i) {
    HWND h = nullptr;
    while ((h = FindWindowExA(nullptr, h, cls, title)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      if (owner == pid) return h;
    }
    Sleep(50);
  }
  return nullptr;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    folder_win_ = std::string(tmp) + "moltrave_startup_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_win_.c_str(), nullptr);
    // The core opens files by POSIX paths; hand it the folder that way. The user folder itself
    // does not exist yet: start-up creates it.
    folder_ = PosixPathFromWindows(folder_win_.c_str());
    ASSERT_FALSE(folder_.empty());
    user_ = folder_ + "/user";
    SetEnvironmentVariableA("MOLTRAVE_USER_FOLDER", user_.c_str());
  }
  // Start-up also makes the preset folders inside the user folder: everything goes. (POSIX
  // calls: the standard library's file system is built for another wchar_t than Winelib's.)
  void TearDown() override {
    nftw(
        folder_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  std::string folder_win_, folder_, user_;
};

TEST_F(StartupTest, OpensTheMainWindowAndExitsCleanlyWhenClosed) {
  Child child;
  ASSERT_TRUE(child.Start(""));
  HWND main = FindProcessWindow(child.pi.dwProcessId, "Moltrave", "Moltrave");
  ASSERT_NE(main, nullptr);
  // The window exists from its creation message on and is shown when creation ends.
  for (int i = 0; i < 200 && !IsWindowVisible(main); ++i) Sleep(25);
  EXPECT_TRUE(IsWindowVisible(main));
  RECT r;
  GetWindowRect(main, &r);
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.top, 80);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.Wait(), 0u);
  // The user folder was created and holds a fresh error log and the preferences.
  std::ifstream log(user_ + "/Moltrave_error_log.txt");
  EXPECT_TRUE(log.good());
  std::ifstream prefs(user_ + "/prefs14.dat", std::ios::binary);
  ASSERT_TRUE(prefs.good());
  unsigned char magic[2] = {};
  prefs.read(reinterpret_cast<char*>(magic), 2);
  EXPECT_EQ(magic[0], 0x1f);  // a gzip stream
  EXPECT_EQ(magic[1], 0x8b);
}

TEST_F(StartupTest, ReadsThePreferencesOfAnEarlierRun) {
  for (int run = 0; run < 2; ++run) {
    Child child;
    ASSERT_TRUE(child.Start(""));
    HWND main = FindProcessWindow(child.pi.dwProcessId, "Moltrave", "Moltrave");
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.Wait(), 0u);
  }
  // A second run merged the file: nothing was set aside as unreadable.
  std::ifstream aside(user_ + "/prefs14.dat.unreadable");
  EXPECT_FALSE(aside.good());
}

// The text of a message box's label, once it shows up.
std::string BoxText(HWND box) {
  WCHAR text[1024] = {};
  for (int i = 0; i < 200 && !text[0]; ++i) {
    for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label && !text[0];
         label = FindWindowExW(box, label, L"Static", nullptr))
      GetWindowTextW(label, text, 1024);
    if (!text[0]) Sleep(25);
  }
  return Utf8FromWide(text);
}

// A user folder with non-ASCII characters whose parents do not exist yet is made whole, and the
// preferences are saved there.
TEST_F(StartupTest, MakesADeepNonAsciiUserFolder) {
  const std::string deep = folder_ + "/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/user";
  SetEnvironmentVariableW(L"MOLTRAVE_USER_FOLDER", WideFromUtf8(deep.c_str()).c_str());
  Child child;
  ASSERT_TRUE(child.Start(""));
  HWND main = FindProcessWindow(child.pi.dwProcessId, "Moltrave", "Moltrave");
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.Wait(), 0u);
  std::ifstream prefs(deep + "/prefs14.dat", std::ios::binary);
  EXPECT_TRUE(prefs.good());
}

// A user folder that is a file is reported once, with its Windows path, and the program starts
// with the default preferences.
TEST_F(StartupTest, AUserFolderThatIsAFileIsReportedAndTheProgramStarts) {
  const std::string file = folder_ + "/user";
  std::ofstream(file) << "not a folder";
  Child child;
  ASSERT_TRUE(child.Start(""));
  HWND box = FindProcessWindow(child.pi.dwProcessId, "#32770", "Moltrave User Folder");
  ASSERT_NE(box, nullptr);
  const std::string text = BoxText(box);
  EXPECT_NE(text.find(folder_win_ + "\\user"), std::string::npos) << text;
  EXPECT_NE(text.find("it is a file, not a folder"), std::string::npos) << text;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  HWND main = FindProcessWindow(child.pi.dwProcessId, "Moltrave", "Moltrave");
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.Wait(), 0u);
  std::ifstream kept(file);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "not a folder");
}

TEST_F(StartupTest, VersionShowsTheBoxAndExits) {
  Child child;
  ASSERT_TRUE(child.Start("-v -b"));
  HWND box = FindProcessWindow(child.pi.dwProcessId, "#32770", "Moltrave");
  ASSERT_NE(box, nullptr);
  // The box may be found before its controls exist: look until its text shows up.
  char text[256] = {};
  for (int i = 0; i < 200 && !text[0]; ++i) {
    for (HWND label = FindWindowExA(box, nullptr, "Static", nullptr); label && !text[0];
         label = FindWindowExA(box, label, "Static", nullptr))
      GetWindowTextA(label, text, sizeof text);
    if (!text[0]) Sleep(25);
  }
  EXPECT_EQ(std::string(text).rfind("Moltrave Studio 2304 ie 2023.04.1056, compiled ", 0), 0u) << text;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(child.Wait(), 0u);
  EXPECT_EQ(FindWindowA("Moltrave", nullptr), nullptr);
}

}  // namespace
}  // namespace molt
