// prefs14.dat at start-up and exit: created when missing, read back after a round trip, and
// an unreadable file kept aside (never silently replaced) with one message to the user.
#include "scene/pref_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "foundation/display_path.h"
#include "scene/color_table.h"
#include "scene/pref_numbers.h"
#include "scene/pref_recent.h"
#include "scene/tests/pref_fixture.h"
#include "scene/tree_file.h"

namespace molt {
namespace {

class PrefFileTest : public PrefTest {
 protected:
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static bool ReadsAsTree(const std::string& path) {
    std::unique_ptr<NodeTab> tree(ReadTreeFile(path.c_str()));
    return tree != nullptr;
  }
  static bool Exists(const std::string& path) { return std::ifstream(path).good(); }
};

TEST_F(PrefFileTest, MissingFileGetsTheDefaultsWrittenQuietly) {
  SceneStore* prefs = LoadPreferencesAtStartup(folder_.c_str());
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs, PrefStore());
  EXPECT_STREQ(PreferencesPath().Text(), PrefsFile().c_str());
  EXPECT_TRUE(ReadsAsTree(PrefsFile()));
  EXPECT_EQ(ColorFloatCount(), kColorNumberCount);  // the colour table is loaded
  EXPECT_TRUE(Asked("message").empty());
  EXPECT_TRUE(Asked("assert").empty());
}

TEST_F(PrefFileTest, ValuesSurviveAWriteAndARead) {
  LoadPreferencesAtStartup(folder_.c_str());
  SetPrefInt(PREF_UNDO_LIMIT, 321);
  SetPrefDouble(PREF_SNDAFTER, 0.5);
  SetPrefText(PREF_DONESOUND, "d\xC3\xB6ne.wav");
  PutInt(*PrefStore(), 0x010203, PREF_COLOR, 2);
  AddRecentScene("/work/take1.mtz");  // writes the file itself
  DocumentDisplaySettings document;
  document.view_flags = 0x800 | 0x100;
  document.taffy_flags = 0x1234;
  document.float_panel = 1;
  EXPECT_EQ(SavePreferencesAtExit(document), 1);
  DestroyPrefStore();

  const SceneStore& s = *LoadPreferencesAtStartup(folder_.c_str());
  EXPECT_EQ(Int(s, PREF_UNDO_LIMIT), 321);
  EXPECT_EQ(Dbl(s, PREF_SNDAFTER), 0.5);
  EXPECT_EQ(Text(s, PREF_DONESOUND), "d\xC3\xB6ne.wav");  // UTF-8, not converted again
  EXPECT_EQ(Int(s, PREF_COLOR, 2), 0x010203);
  EXPECT_EQ(Text(s, PREF_MRU, 0), "/work/take1.mtz");
  EXPECT_EQ(Int(s, PREF_STICKYSHADO), 1);
  EXPECT_EQ(Int(s, PREF_SHOWTRAILS), 1);
  EXPECT_EQ(Int(s, PREF_TAFFY), 0x1234);
  EXPECT_EQ(Int(s, PREF_MANYFLOAT), 1);
  EXPECT_EQ(ColorFloats()[2].red, 3 * 0.003921569f);
  EXPECT_TRUE(Asked("message").empty());  // the stored colour scheme is current

  document.view_flags = 0;
  SavePreferencesAtExit(document);
  EXPECT_EQ(PrefInt(PREF_STICKYSHADO), 0);
  EXPECT_EQ(PrefInt(PREF_SHOWTRAILS), 0);
}

TEST_F(PrefFileTest, UnreadableFileIsKeptAsideAndReportedOnce) {
  const std::string damaged = "not a preferences file at all";
  Write(PrefsFile(), damaged);
  Write(PrefsFile() + ".unreadable", "kept from an earlier start");

  ASSERT_NE(LoadPreferencesAtStartup(folder_.c_str()), nullptr);
  auto messages = Asked("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, kPrefsMessageCaption);
  EXPECT_NE(messages[0].text.find(PrefsFile() + ".unreadable-2"), std::string::npos)
      << messages[0].text;
  EXPECT_EQ(Contents(PrefsFile() + ".unreadable-2"), damaged);
  EXPECT_EQ(Contents(PrefsFile() + ".unreadable"), "kept from an earlier start");
  EXPECT_TRUE(ReadsAsTree(PrefsFile()));  // the defaults took its place
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);

  DestroyPrefStore();
  LoadPreferencesAtStartup(folder_.c_str());
  EXPECT_TRUE(Asked("message").empty());
}

TEST_F(PrefFileTest, UnreadableFileThatCannotBeKeptAsideIsNotOverwritten) {
  const std::string damaged = "\x1f\x8b damaged";
  Write(PrefsFile(), damaged);
  Write(PrefsFile() + ".unreadable", "1");
  for (int i = 2; i <= 100; ++i) Write(PrefsFile() + ".unreadable-" + std::to_string(i), "n");

  ASSERT_NE(LoadPreferencesAtStartup(folder_.c_str()), nullptr);
  auto messages = Asked("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("will not write over"), std::string::npos);
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);  // the defaults are in use
  EXPECT_EQ(WritePreferences(), 0);
  AddRecentScene("/x.mtz");
  EXPECT_EQ(SavePreferencesAtExit(DocumentDisplaySettings()), 0);
  EXPECT_EQ(Contents(PrefsFile()), damaged);
}

// A file that reads as a tree but not as preferences (a table replaced by a value, a number of
// the wrong size) is kept aside and reported like an unreadable one, never as a failed check,
// whose default answer would end the program at every start.
TEST_F(PrefFileTest, DamagedFileIsKeptAsideAndReportedOnce) {
  LoadPreferencesAtStartup(folder_.c_str());
  SetPrefInt(PREF_UNDO_LIMIT, 77);
  PrefStore()->SuppressUndo();
  const int32_t seven = 7;
  PrefStore()->PutNode(new Datum(DT_INT, 4, &seven), PREF_FOLDER);  // a table no more
  PrefStore()->EndUndoSuppress();
  ASSERT_EQ(WritePreferences(), 1);
  const std::string damaged = Contents(PrefsFile());
  DestroyPrefStore();

  ASSERT_NE(LoadPreferencesAtStartup(folder_.c_str()), nullptr);
  EXPECT_TRUE(Asked("assert").empty());
  auto messages = Asked("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("(the file is damaged: preference 15 is not a table)"),
            std::string::npos)
      << messages[0].text;
  EXPECT_EQ(Contents(PrefsFile() + ".unreadable"), damaged);
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);
  EXPECT_EQ(PrefStore()->GetType(PREF_FOLDER), DT_NOD);

  DestroyPrefStore();
  LoadPreferencesAtStartup(folder_.c_str());
  EXPECT_TRUE(Asked("message").empty());
  EXPECT_TRUE(Asked("assert").empty());
}

// Messages name files as the user knows them: the Win32 program installs a converter.
TEST_F(PrefFileTest, MessagesShowPathsAsTheUserKnowsThem) {
  SetPathDisplay([](const char* path, StringBuf* out) { out->Format("Z:%s", path); });
  Write(PrefsFile(), "not a preferences file");
  LoadPreferencesAtStartup(folder_.c_str());
  SetPathDisplay(nullptr);
  auto messages = Asked("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.find("\nZ:" + PrefsFile() + "\n"), std::string::npos)
      << messages[0].text;
  EXPECT_NE(messages[0].text.find("\nZ:" + PrefsFile() + ".unreadable\n"), std::string::npos);
}

// A user folder that is a file (FixUserFolder has told the user) is not a place of unreadable
// preferences files: the defaults are used and nothing more is said.
TEST_F(PrefFileTest, AUserFolderThatIsAFileGivesTheDefaultsQuietly) {
  const std::string file = File("not_a_folder");
  Write(file, "x");
  ASSERT_NE(LoadPreferencesAtStartup(file.c_str()), nullptr);
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);
  EXPECT_TRUE(Asked("message").empty());
  EXPECT_EQ(WritePreferences(), 0);
  EXPECT_EQ(Contents(file), "x");
}

TEST_F(PrefFileTest, ResetWritesTheFactoryDefaults) {
  LoadPreferencesAtStartup(folder_.c_str());
  SetPrefInt(PREF_UNDO_LIMIT, 9);
  WritePreferences();
  EXPECT_EQ(ResetPreferences(), 1);
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);
  DestroyPrefStore();
  LoadPreferencesAtStartup(folder_.c_str());
  EXPECT_EQ(PrefInt(PREF_UNDO_LIMIT), 200);
}

TEST_F(PrefFileTest, NothingIsWrittenWithoutAStoreOrAPath) {
  EXPECT_EQ(WritePreferences(), 0);
  EXPECT_EQ(SavePreferencesAtExit(DocumentDisplaySettings()), 0);
  EXPECT_FALSE(Exists(PrefsFile()));
}

}  // namespace
}  // namespace molt
