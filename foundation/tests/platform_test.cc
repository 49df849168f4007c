#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/app_folders.h"
#include "foundation/cpu_features.h"
#include "foundation/ui_services.h"

namespace molt {
namespace {

TEST(CpuFeaturesTest, RegisterBitsMapToFeatureBits) {
  EXPECT_EQ(CpuFeaturesFromRegisters(0, 0), 0u);
  EXPECT_EQ(CpuFeaturesFromRegisters(1u << 28, 0), static_cast<uint32_t>(kCpuAvx));
  EXPECT_EQ(CpuFeaturesFromRegisters((1u << 19) | (1u << 20) | 1u | (1u << 9) | (1u << 29) | (1u << 12), 0),
            kCpuSse41 | kCpuSse42 | kCpuSse3 | kCpuSsse3 | kCpuF16c | kCpuFma);
  EXPECT_EQ(CpuFeaturesFromRegisters(0, (1u << 5) | (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31)),
            kCpuAvx2 | kCpuAvx512f | kCpuAvx512dq | kCpuAvx512bw | kCpuAvx512vl);
  EXPECT_EQ(ProbeCpuFeatures(), ProbeCpuFeatures());
  EXPECT_GE(LogicalProcessorCount(), 1);
}

class UserFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::temp_directory_path() / ("moltrave_uf_" + std::to_string(getpid()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    Save("MOLTRAVE_USER_FOLDER");
    Save("XDG_CONFIG_HOME");
    Save("HOME");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_)
      value.first ? setenv(name.c_str(), value.second.c_str(), 1) : unsetenv(name.c_str());
    std::filesystem::remove_all(base_);
  }
  void Save(const char* name) {
    const char* v = getenv(name);
    saved_.push_back({name, {v != nullptr, v ? v : ""}});
  }
  std::filesystem::path base_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

TEST_F(UserFolderTest, EnvironmentVariableNamesTheFolderAndCreatesIt) {
  auto folder = base_ / "mine";
  setenv("MOLTRAVE_USER_FOLDER", folder.c_str(), 1);
  ASSERT_TRUE(FixUserFolder());
  EXPECT_STREQ(UserFolder().Text(), folder.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::string(UserFile("prefs14.dat").Text()), (folder / "prefs14.dat").string());
}

TEST_F(UserFolderTest, ConfigurationFolderIsTheFallback) {
  unsetenv("MOLTRAVE_USER_FOLDER");
  setenv("XDG_CONFIG_HOME", base_.c_str(), 1);
  ASSERT_TRUE(FixUserFolder());
  EXPECT_EQ(std::string(UserFolder().Text()), (base_ / "Moltrave").string());
  EXPECT_TRUE(std::filesystem::is_directory(base_ / "Moltrave"));

  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", base_.c_str(), 1);
  ASSERT_TRUE(FixUserFolder());
  EXPECT_EQ(std::string(UserFolder().Text()), (base_ / ".config" / "Moltrave").string());
}

TEST(ProgramFolderTest, FolderOfTheProgramPath) {
  SetProgramPath("/opt/moltrave/bin/moltrave64.exe");
  EXPECT_STREQ(ProgramFolder().Text(), "/opt/moltrave/bin/");
  EXPECT_STREQ(JoinPath("/a/", "b").Text(), "/a/b");
  EXPECT_STREQ(JoinPath("/a", "b").Text(), "/a/b");
}

TEST(HeadlessUiTest, AnswersFromTheScriptThenTheDefaultButton) {
  HeadlessUi ui;
  ui.ScriptId(kIdNo);
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel), kIdNo);
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel), kIdYes);
  EXPECT_EQ(ui.ShowMessage("Save?", "Moltrave", kMbYesNoCancel | kMbDefButton3), kIdCancel);
  EXPECT_EQ(ui.ShowMessage("Note", "Moltrave", kMbOk), kIdOk);
  FileChoice choice{false, "start.mtz", "Scenes\0*.mtz\0\0", "Open", "mtz"};
  EXPECT_FALSE(ui.ChooseFile(choice));
  ui.Script({kIdOk, "/tmp/picked.mtz"});
  EXPECT_TRUE(ui.ChooseFile(choice));
  EXPECT_EQ(choice.path, "/tmp/picked.mtz");
  ui.set_cancel_after(2);
  ui.BeginProgress("Solving", true);
  EXPECT_TRUE(ui.Progress(0.1, ""));
  EXPECT_TRUE(ui.Progress(0.2, ""));
  EXPECT_FALSE(ui.Progress(0.3, ""));
  auto log = ui.TakeLog();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0].kind, "message");
  EXPECT_EQ(log[0].text, "Save?");
  EXPECT_EQ(log[0].caption, "Moltrave");
  EXPECT_EQ(log[4].kind, "file");
  EXPECT_EQ(log[6].kind, "progress");
}

}  // namespace
}  // namespace molt
