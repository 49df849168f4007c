/*
 * Tests the start-up services: CPU feature decoding from raw CPUID and XCR0 register values and
 * from the live probe, the choice and creation of the user folder from environment variables,
 * program-folder path joining, and the scripted headless UI. The UserFolderTest fixture gives each
 * test a fresh folder named for the process and restores the three environment variables it
 * changes, so tests may set them freely. Tests that must see what the user would be told install a
 * HeadlessUi through ScopedUi and then read its log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/app_folders.h"
#include "foundation/cpu_features.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

// The AVX family counts only when the operating system saves its registers: a processor that
// reports AVX under a system that does not must get the start-up refusal, not a crash in the
// first kernel.
TEST(CpuFeaturesTest, VectorExtensionsNeedTheSystemToSaveTheirRegisters) {
  // Bit masks in the register each feature is read from: ecx1 holds the leaf-1 bits (SSE4.1,
  // OSXSAVE, AVX, FMA) and ebx7 holds the leaf-7 bits on the next line.
  constexpr uint32_t kSse41 = 1u << 19, kOsxsave = 1u << 27, kAvx = 1u << 28, kFma = 1u << 12;
  constexpr uint32_t kAvx2 = 1u << 5, kAvx512f = 1u << 16;
  struct Case {
    const char* name;
    uint32_t ecx1, ebx7;
    uint64_t xcr0;
    uint32_t expect;
  };
  // Each xcr0 value matches its case name: 0x3 lacks the YMM bit 0x4 that 0x7 has, and 0xE7 is 0x7
  // plus 0xE0. In the first case FMA is dropped along with AVX. In the last case 0xE1 lacks 0x4,
  // so even AVX-512F is refused, and with no SSE4.1 bit given nothing is left.
  const Case cases[] = {
      {"AVX without OSXSAVE", kAvx | kFma | kSse41, kAvx2, 0x7, kCpuSse41},
      {"AVX, system saves only XMM", kAvx | kOsxsave | kSse41, kAvx2, 0x3, kCpuSse41},
      {"AVX, system saves YMM", kAvx | kFma | kOsxsave, kAvx2, 0x7, kCpuAvx | kCpuFma | kCpuAvx2},
      {"AVX-512, system saves only YMM", kAvx | kOsxsave, kAvx2 | kAvx512f, 0x7,
       kCpuAvx | kCpuAvx2},
      {"AVX-512, system saves ZMM", kAvx | kOsxsave, kAvx2 | kAvx512f, 0xE7,
       kCpuAvx | kCpuAvx2 | kCpuAvx512f},
      {"ZMM state without YMM state", kAvx | kOsxsave, kAvx512f, 0xE1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CpuFeaturesFromRegisters(c.ecx1, c.ebx7, c.xcr0), c.expect) << c.name;
  }
}

// The probe agrees with the compiler's run-time library, which checks the same system support.
TEST(CpuFeaturesTest, ProbeAgreesWithTheCompilerRuntime) {
  const uint32_t features = ProbeCpuFeatures();
  // Fills in the runtime's feature data before the __builtin_cpu_supports queries below read it.
  __builtin_cpu_init();
  // Each line compares one feature in both directions: a feature the probe reports must be
  // supported, and one it omits must not be.
  EXPECT_EQ((features & kCpuSse3) != 0, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ((features & kCpuSsse3) != 0, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ((features & kCpuSse41) != 0, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ((features & kCpuSse42) != 0, __builtin_cpu_supports("sse4.2") != 0);
  EXPECT_EQ((features & kCpuAvx) != 0, __builtin_cpu_supports("avx") != 0);
  EXPECT_EQ((features & kCpuAvx2) != 0, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ((features & kCpuFma) != 0, __builtin_cpu_supports("fma") != 0);
  EXPECT_EQ((features & kCpuAvx512f) != 0, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ((features & kCpuAvx512bw) != 0, __builtin_cpu_supports("avx512bw") != 0);
  // Only a lower bound is checked, since the count depends on the machine.
  EXPECT_GE(LogicalProcessorCount(), 1);
}

// Gives each test its own folder under the system temporary directory, named with the process id,
// and puts back the three environment variables that the user-folder code reads.
class UserFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("moltrave_uf_" + std::to_string(getpid()));
    // Clears anything left at that name before the folder is made again.
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    Save("MOLTRAVE_USER_FOLDER");
    Save("XDG_CONFIG_HOME");
    Save("HOME");
  }
  void TearDown() override {
    // A variable that was set gets its old value back and one that was unset is unset again, which
    // is why Save keeps the existed flag apart from the text.
    for (auto& [name, value] : saved_)
      value.first ? setenv(name.c_str(), value.second.c_str(), 1) : unsetenv(name.c_str());
    std::filesystem::remove_all(base_);
  }
  void Save(const char* name) {
    const char* v = getenv(name);
    saved_.push_back({name, {v != nullptr, v ? v : ""}});
  }
  std::filesystem::path base_;
  // Holds the name, then whether the variable existed, then its value; an empty string alone could
  // not tell an unset variable from an empty one.
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

TEST_F(UserFolderTest, EnvironmentVariableNamesTheFolderAndCreatesIt) {
  auto folder = base_ / "mine";
  // The no-argument FixUserFolder takes its folder from this variable, and the folder does not
  // exist yet, so the call must create it.
  setenv("MOLTRAVE_USER_FOLDER", folder.c_str(), 1);
  ASSERT_TRUE(FixUserFolder());
  EXPECT_STREQ(UserFolder().Text(), folder.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // UserFile joins a file name onto the folder with one separator.
  EXPECT_EQ(std::string(UserFile("prefs14.dat").Text()), (folder / "prefs14.dat").string());
}

TEST_F(UserFolderTest, EveryMissingLevelIsMade) {
  HeadlessUi ui;
  // With the headless UI installed, any message the call showed would land in its log, so the
  // empty log below means the success was silent.
  ScopedUi scope(&ui);
  // Three missing levels, the middle one with non-ASCII bytes in its name.
  auto folder = base_ / "a" / "b\xC3\xA9" / "c";
  ASSERT_TRUE(FixUserFolder(folder.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(ui.TakeLog().empty());
}

// When there is no folder to be had the user is told once, with the folder and the reason.
TEST_F(UserFolderTest, AFolderThatCannotBeHadIsToldOnce) {
  std::filesystem::create_directories(base_ / "dir");
  { std::ofstream(base_ / "file") << "x"; }
  struct Case {
    std::filesystem::path folder;
    const char* why;
  };
  // The first path is an existing regular file. The second goes through that file, so the system
  // refuses it with the standard text for ENOTDIR.
  const Case cases[] = {
      {base_ / "file", kUserFolderIsAFile},
      {base_ / "file" / "below", "Not a directory"},
  };
  for (const Case& c : cases) {
    // A fresh UI for each case, so the log count belongs to that case alone.
    HeadlessUi ui;
    ScopedUi scope(&ui);
    setenv("MOLTRAVE_USER_FOLDER", c.folder.c_str(), 1);
    EXPECT_FALSE(FixUserFolder());
    // Even on failure, UserFolder reports the folder that was tried.
    EXPECT_STREQ(UserFolder().Text(), c.folder.c_str());
    auto log = ui.TakeLog();
    ASSERT_EQ(log.size(), 1u) << c.folder;
    EXPECT_EQ(log[0].kind, "message");
    EXPECT_EQ(log[0].caption, kUserFolderCaption);
    // The message puts the folder on a line of its own, directly followed by the reason in
    // parentheses.
    EXPECT_NE(log[0].text.find("\n" + c.folder.string() + "\n(" + c.why + ")"), std::string::npos)
        << log[0].text;
  }
}

TEST_F(UserFolderTest, ConfigurationFolderIsTheFallback) {
  unsetenv("MOLTRAVE_USER_FOLDER");
  setenv("XDG_CONFIG_HOME", base_.c_str(), 1);
  // With MOLTRAVE_USER_FOLDER unset, a Moltrave subfolder of XDG_CONFIG_HOME is used.
  ASSERT_TRUE(FixUserFolder());
  EXPECT_EQ(std::string(UserFolder().Text()), (base_ / "Moltrave").string());
  EXPECT_TRUE(std::filesystem::is_directory(base_ / "Moltrave"));

  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", base_.c_str(), 1);
  // FixUserFolder reads the environment again on each call: with XDG_CONFIG_HOME gone, it chooses
  // HOME/.config/Moltrave.
  ASSERT_TRUE(FixUserFolder());
  EXPECT_EQ(std::string(UserFolder().Text()), (base_ / ".config" / "Moltrave").string());
}

TEST(ProgramFolderTest, FolderOfTheProgramPath) {
  SetProgramPath("/opt/moltrave/bin/moltrave64.exe");
  // The folder keeps its trailing separator; JoinPath adds one only when the first part lacks it.
  EXPECT_STREQ(ProgramFolder().Text(), "/opt/moltrave/bin/");
  EXPECT_STREQ(JoinPath("/a/", "b").Text(), "/a/b");
  EXPECT_STREQ(JoinPath("/a", "b").Text(), "/a/b");
}

TEST(HeadlessUiTest, AnswersFromTheScriptThenTheDefaultButton) {
  HeadlessUi ui;
  // A scripted answer is used once; later calls fall back to the box's default button.
  ui.ScriptId(kIdNo);
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel), kIdNo);
  // The default is the first button, Yes, unless kMbDefButton3 picks the third, Cancel; a box with
  // only OK answers kIdOk.
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel), kIdYes);
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel | kMbDefButton3), kIdCancel);
  EXPECT_EQ(ui.ShowMessage("Note", "Moltrave", kMbOk), kIdOk);
  // The filter holds NUL-separated pairs ended by a double NUL. With no scripted answer the choice
  // counts as cancelled and returns false.
  FileChoice choice{false, "start.mtz", "Scenes\0*.mtz\0\0", "Open", "mtz"};
  EXPECT_FALSE(ui.ChooseFile(choice));
  // A scripted entry supplies both the button and the path that ChooseFile writes back into
  // choice.
  ui.Script({kIdOk, "/tmp/picked.mtz"});
  EXPECT_TRUE(ui.ChooseFile(choice));
  EXPECT_EQ(choice.path, "/tmp/picked.mtz");
  // Progress returns true for the first two calls and false, meaning cancel, from the third on.
  ui.set_cancel_after(2);
  ui.BeginProgress("Solving", true);
  EXPECT_TRUE(ui.Progress(0.1, ""));
  EXPECT_TRUE(ui.Progress(0.2, ""));
  EXPECT_FALSE(ui.Progress(0.3, ""));
  auto log = ui.TakeLog();
  // Four message boxes and two file choices fill entries 0 to 5, so the whole progress run adds
  // just one more entry, at index 6.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0].kind, "message");
  EXPECT_EQ(log[0].text, "Save?");
  EXPECT_EQ(log[0].caption, "Moltrave");
  EXPECT_EQ(log[4].kind, "file");
  EXPECT_EQ(log[6].kind, "progress");
}

}  // namespace
}  // namespace molt
