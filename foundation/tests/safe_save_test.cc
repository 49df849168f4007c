#include "foundation/safe_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace molt {
namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("moltrave_safe_save_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // The folder's entries, to see that no temporary file is left.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static bool Save(const std::string& path, const std::string& text, SafeSave* save) {
    if (!save->Begin(path.c_str())) return false;
    std::fputs(text.c_str(), save->Stream());
    return save->Commit();
  }

  fs::path dir_;
  mode_t old_umask_ = 0;
};

TEST_F(SafeSaveTest, ReplacesTheFileKeepingItsModeAndLeavesNothingElse) {
  Put(Path("scene.mtz"), "old", 0600);
  Put(Path("scene.mtz.tmp"), "a user's own file");  // a name a careless writer would take
  SafeSave save;
  ASSERT_TRUE(Save(Path("scene.mtz"), "new", &save)) << save.error();
  EXPECT_EQ(Get(Path("scene.mtz")), "new");
  EXPECT_EQ(Mode(Path("scene.mtz")), 0600u);
  EXPECT_EQ(Get(Path("scene.mtz.tmp")), "a user's own file");
  EXPECT_EQ(Entries(), (std::set<std::string>{"scene.mtz", "scene.mtz.tmp"}));

  // A name as long as the system allows still leaves room for the temporary file's.
  const std::string longest(255, 'n');
  ASSERT_TRUE(Save(Path(longest), "long", &save)) << save.error();
  EXPECT_EQ(Get(Path(longest)), "long");
  fs::remove(dir_ / longest);

  // A new file gets the usual mode; writing through the descriptor works the same way.
  ASSERT_TRUE(save.Begin(Path("new.xml").c_str()));
  ASSERT_EQ(write(save.fd(), "abc", 3), 3);
  ASSERT_TRUE(save.Commit()) << save.error();
  EXPECT_EQ(Get(Path("new.xml")), "abc");
  EXPECT_EQ(Mode(Path("new.xml")), 0644u);
}

TEST_F(SafeSaveTest, TheTemporaryFileIsInTheTargetsFolderUntilTheCommit) {
  Put(Path("a.dat"), "old");
  SafeSave save;
  ASSERT_TRUE(save.Begin(Path("a.dat").c_str()));
  std::fputs("half", save.Stream());
  std::set<std::string> during = Entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(Get(Path("a.dat")), "old");  // untouched until the commit
  // Two saves of one file at once get different temporary files.
  SafeSave second;
  ASSERT_TRUE(second.Begin(Path("a.dat").c_str()));
  EXPECT_EQ(Entries().size(), 3u);
  second.Abandon();
  save.Abandon();
  EXPECT_EQ(Entries(), std::set<std::string>{"a.dat"});
  EXPECT_EQ(Get(Path("a.dat")), "old");
  {
    SafeSave dropped;  // a save that is never committed is dropped with its object
    ASSERT_TRUE(dropped.Begin(Path("a.dat").c_str()));
  }
  EXPECT_EQ(Entries(), std::set<std::string>{"a.dat"});
}

TEST_F(SafeSaveTest, ReadOnlyFilesFoldersAndMissingFoldersAreRefused) {
  Put(Path("locked.mtz"), "kept", 0444);
  fs::create_directories(dir_ / "folder");
  struct Case {
    std::string path;
    int error_number;
    const char* error;
  };
  const Case cases[] = {
      {Path("locked.mtz"), EACCES, SafeSave::kReadOnly},
      {Path("folder"), EISDIR, SafeSave::kNotAFile},
      {"/dev/null", EISDIR, SafeSave::kNotAFile},
      {Path("no/such/folder/file.xml"), ENOENT, nullptr},
      {"", ENOENT, nullptr},
  };
  for (const Case& c : cases) {
    SafeSave save;
    EXPECT_FALSE(Save(c.path, "new", &save)) << c.path;
    EXPECT_EQ(save.error_number(), c.error_number) << c.path;
    if (c.error) {
      EXPECT_STREQ(save.error(), c.error) << c.path;
    }
    EXPECT_STRNE(save.error(), "") << c.path;
  }
  EXPECT_EQ(Get(Path("locked.mtz")), "kept");
  EXPECT_EQ(Mode(Path("locked.mtz")), 0444u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"folder", "locked.mtz"}));

  // A file made read-only while it was being written is not replaced either.
  Put(Path("later.mtz"), "kept");
  SafeSave save;
  ASSERT_TRUE(save.Begin(Path("later.mtz").c_str()));
  chmod(Path("later.mtz").c_str(), 0444);
  EXPECT_FALSE(save.Commit());
  EXPECT_STREQ(save.error(), SafeSave::kReadOnly);
  EXPECT_EQ(Get(Path("later.mtz")), "kept");
}

TEST_F(SafeSaveTest, SymbolicLinksAreFollowedAndKept) {
  fs::create_directories(dir_ / "real");
  Put(Path("real/prefs.dat"), "old", 0640);
  fs::create_symlink("real/prefs.dat", dir_ / "relative");
  fs::create_symlink(dir_ / "relative", dir_ / "chain");  // a link to a link
  fs::create_symlink("real/new.dat", dir_ / "dangling");
  SafeSave save;
  ASSERT_TRUE(Save(Path("chain"), "new", &save)) << save.error();
  EXPECT_EQ(std::string(save.target()), dir_.string() + "/real/prefs.dat");
  EXPECT_TRUE(fs::is_symlink(dir_ / "chain"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "relative"));
  EXPECT_EQ(Get(Path("real/prefs.dat")), "new");
  EXPECT_EQ(Mode(Path("real/prefs.dat")), 0640u);
  // A link to a file that does not exist yet makes that file.
  ASSERT_TRUE(Save(Path("dangling"), "made", &save)) << save.error();
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(Get(Path("real/new.dat")), "made");
  // A link to a read-only file is refused like the file; a loop of links is refused.
  chmod(Path("real/prefs.dat").c_str(), 0444);
  EXPECT_FALSE(Save(Path("relative"), "x", &save));
  EXPECT_EQ(save.error_number(), EACCES);
  fs::create_symlink("loop_b", dir_ / "loop_a");
  fs::create_symlink("loop_a", dir_ / "loop_b");
  EXPECT_FALSE(Save(Path("loop_a"), "x", &save));
  EXPECT_EQ(save.error_number(), ELOOP);
  EXPECT_EQ(Get(Path("real/prefs.dat")), "new");
}

}  // namespace
}  // namespace molt
