/*
 * Tests the scene versioning helpers. BranchLetters turns a number into letters, and
 * SplitScenePath splits a path into drive, folder, base and extension. NextVersionName picks the
 * next numbered file name, branching with a letter suffix when the plain next name already holds a
 * non-empty file. IncrementFileName moves the document path to the next version, and
 * PruneOldVersions deletes older numbered files in the folder as the preferences set.
 */
#include "scene/files/scene_versions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "scene/files/scene_paths.h"
#include "scene/files/tests/files_fixture.h"

namespace molt {
namespace {

// Each letter is a base-26 digit from A=0 to Z=25, lowest digit first: 26 = 0 + 1·26 gives "AB",
// 27 = 1 + 1·26 gives "BB", and 676 = 0 + 0·26 + 1·676 gives "AAB".
TEST(SceneVersionsTest, BranchLettersCountInBase26LeastSignificantFirst) {
  const std::pair<int, const char*> cases[] = {
      {0, "A"}, {25, "Z"}, {26, "AB"}, {27, "BB"}, {676, "AAB"}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(BranchLetters(n), letters) << n;
}

// A dot followed only by digits, such as ".0001", stays in the base name, and a dot in a folder
// name never makes an extension.
TEST(SceneVersionsTest, SplitKeepsADigitOnlySuffixInTheBaseName) {
  struct Case {
    const char* path;
    ScenePathParts parts;
  };
  const Case cases[] = {
      {"D:\\proj\\take.0001.exr", {"D:", "\\proj\\", "take.0001", ".exr"}},
      {"/a/b/take.0001", {"", "/a/b/", "take.0001", ""}},
      {"scene.mtz", {"", "", "scene", ".mtz"}},
      {"/a.b/scene", {"", "/a.b/", "scene", ""}},
  };
  for (const Case& c : cases) {
    const ScenePathParts p = SplitScenePath(c.path);
    EXPECT_EQ(p.drive, c.parts.drive) << c.path;
    EXPECT_EQ(p.folder, c.parts.folder) << c.path;
    EXPECT_EQ(p.base, c.parts.base) << c.path;
    EXPECT_EQ(p.ext, c.parts.ext) << c.path;
  }
}

class VersionFilesTest : public FilesTest {
 protected:
  // Writes `content` to a file in the test folder and returns its path; the default "x" makes the
  // file non-empty.
  std::string Put(const std::string& name, const char* content = "x") {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << content;
    return path;
  }
  bool Exists(const std::string& name) { return FileReadable(folder_ + "/" + name); }
};

TEST_F(VersionFilesTest, NextVersionBranchesPastExistingFilesButReusesEmptyOnes) {
  // The next version keeps zero padding (09 to 10, 007 to 008), and a name with no digits gets a
  // 1.
  EXPECT_EQ(NextVersionName(folder_ + "/scene09.mtz"), folder_ + "/scene10.mtz");
  EXPECT_EQ(NextVersionName(folder_ + "/scene.mtz"), folder_ + "/scene1.mtz");
  EXPECT_EQ(NextVersionName(folder_ + "/scene007.mtz"), folder_ + "/scene008.mtz");
  Put("scene10.mtz");
  // scene10 already holds a file, so the next version of scene9 branches to scene10_A1, and once
  // that exists it branches to B1.
  EXPECT_EQ(NextVersionName(folder_ + "/scene9.mtz"), folder_ + "/scene10_A1.mtz");
  Put("scene10_A1.mtz");
  EXPECT_EQ(NextVersionName(folder_ + "/scene9.mtz"), folder_ + "/scene10_B1.mtz");
  // A branched name counts up inside its branch.
  EXPECT_EQ(NextVersionName(folder_ + "/scene10_A1.mtz"), folder_ + "/scene10_A2.mtz");
  Put("scene20.mtz", "");  // empty: overwritten rather than branched
  EXPECT_EQ(NextVersionName(folder_ + "/scene19.mtz"), folder_ + "/scene20.mtz");
}

TEST_F(VersionFilesTest, IncrementAndPruneKeepTheLimitOfVersions) {
  // With these two preference values and the path at scene6, the prune below removes scene3 alone
  // and keeps scenes 1, 2, 4 and 5.
  SetStoreInt(doc_->prefs(), 1, 248);
  SetStoreInt(doc_->prefs(), 3, 249);
  // With no scene path, IncrementFileName leaves the path empty.
  IncrementFileName(*doc_);  // unnamed: nothing
  EXPECT_TRUE(doc_->scene_path().Empty());
  for (int v = 1; v <= 5; ++v) Put("scene" + std::to_string(v) + ".mtz");
  doc_->set_scene_path((folder_ + "/scene5.mtz").c_str());
  // The path moves from scene5 to scene6 even though no file named scene6 exists yet.
  IncrementFileName(*doc_);
  EXPECT_EQ(std::string(doc_->scene_path().Text()), folder_ + "/scene6.mtz");
  PruneOldVersions(*doc_);
  EXPECT_TRUE(Exists("scene1.mtz"));
  EXPECT_TRUE(Exists("scene2.mtz"));
  EXPECT_FALSE(Exists("scene3.mtz"));
  EXPECT_TRUE(Exists("scene4.mtz"));
  EXPECT_TRUE(Exists("scene5.mtz"));
  // Zero-padded versions are found by their width.
  for (int v = 7; v <= 9; ++v) Put("shot0" + std::to_string(v) + ".mtz");
  doc_->set_scene_path((folder_ + "/shot10.mtz").c_str());
  // Pruning from shot10 removes shot07 and keeps shot08.
  PruneOldVersions(*doc_);
  EXPECT_FALSE(Exists("shot07.mtz"));
  EXPECT_TRUE(Exists("shot08.mtz"));
  // No trailing digits: nothing to prune.
  Put("plain.mtz");
  doc_->set_scene_path((folder_ + "/plain.mtz").c_str());
  PruneOldVersions(*doc_);
  EXPECT_TRUE(Exists("plain.mtz"));
}

}  // namespace
}  // namespace molt
