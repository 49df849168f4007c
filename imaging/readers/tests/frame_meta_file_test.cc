// Per-frame metadata side files: the side file's name and the parsing rules, damaged and
// oversized files included.
#include "imaging/readers/frame_meta_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"

namespace molt {
namespace {

using Frame = std::map<std::string, std::string>;

std::vector<Frame> Parse(const TempFolder& folder, const std::string& content) {
  folder.Write("shot.0001_meta.txt", content);
  Tab<ImgMetaList*> lists;
  ReadFrameMetaFile(folder.File("shot.0001.dpx").c_str(), &lists);
  std::vector<Frame> frames;
  for (ImgMetaList* list : lists) {
    Frame frame;
    for (int32_t i = 0; i < list->Count(); ++i) frame[list->Key(i)] = list->Value(i);
    frames.push_back(frame);
    delete list;
  }
  return frames;
}

TEST(FrameMetaFileTest, SideFileNames) {
  struct Case {
    const char* footage;
    const char* side;
  };
  const Case cases[] = {
      {"/a/shot.0001", "/a/shot.0001_meta.txt"},
      {"/a/shot.0001.dpx", "/a/shot.0001_meta.txt"},
      {"clip.mov", "clip_meta.txt"},
      {"C:\\shots\\clip.mov", "C:\\shots\\clip_meta.txt"},
      {"/a.b/clip", "/a.b/clip_meta.txt"},
      {"/a/clip.", "/a/clip._meta.txt"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(FrameMetaFileName(c.footage).Text(), c.side) << c.footage;
}

TEST(FrameMetaFileTest, EmptyCellsKeepTheValueAbove) {
  TempFolder folder;
  EXPECT_EQ(Parse(folder, "exposure\tiso\n1/50\t100\n\t200\n\n"),
            (std::vector<Frame>{{{"exposure", "1/50"}, {"iso", "100"}},
                                {{"exposure", "1/50"}, {"iso", "200"}},
                                {{"exposure", "1/50"}, {"iso", "200"}}}));
}

TEST(FrameMetaFileTest, ColumnsWithoutNames) {
  TempFolder folder;
  // An empty name between TABs is a column without a key; a trailing one is no column.
  EXPECT_EQ(Parse(folder, "a\t\tb\t\n1\tx\t2\n"), (std::vector<Frame>{{{"a", "1"}, {"b", "2"}}}));
  // A column never set has the empty value; cells beyond the columns are ignored.
  EXPECT_EQ(Parse(folder, "a\tb\n\t\t\tz\n5\n"),
            (std::vector<Frame>{{{"a", ""}, {"b", ""}}, {{"a", "5"}, {"b", ""}}}));
}

TEST(FrameMetaFileTest, DamagedAndUnusualFiles) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string content;
    size_t frames;
  };
  const Case cases[] = {
      {"header only", "a\tb\n", 0},
      {"header without newline", "a\tb", 0},
      {"empty file", "", 0},
      {"CR LF line ends", "a\r\n1\r\n2\r\n", 2},
      {"last line without newline", "a\n1\n2", 2},
      {"NUL bytes end a line's cells", std::string("a\n1\0junk\n", 9), 1},
      {"binary junk", std::string("\xff\xfe\t\x01\n\x80\x81\t\n", 9), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(folder, c.content).size(), c.frames) << c.what;

  // A line longer than the 20,000-byte buffer continues as the next line.
  std::string long_value(25000, 'v');
  std::vector<Frame> frames = Parse(folder, "a\n" + long_value + "\n");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["a"].size(), 19999u);
  EXPECT_EQ(frames[1]["a"].size(), 25000u - 19999u);

  // No side file at all.
  Tab<ImgMetaList*> lists;
  ReadFrameMetaFile(folder.File("missing.0001.dpx").c_str(), &lists);
  EXPECT_EQ(lists.Count(), 0);
}

}  // namespace
}  // namespace molt
