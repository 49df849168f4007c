// The preference table and the factory defaults against an independent transcription of the
// design (tests/data/pref_table_expected.inc), plus the table's own consistency: counts, unique
// numbers and keys, valid ranges and choices, and defaults that fit their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/param_spec.h"
#include "scene/pref_defaults.h"
#include "scene/pref_numbers.h"
#include "scene/pref_table.h"

namespace molt {
namespace {

// Lines of tab-separated fields:
//   D number type value    stored default; type i, d, s, t (string table), l (colour list),
//                          w (by screen width), b (by build number)
//   H number               a preference without a row
//   R index number key kinds group label range default
//                          a row; kinds lists the allowed kinds ("2|7"); the texts are "=text"
//                          when the design states them and "?" when it leaves them open
const char kExpected[] =
#include "scene/tests/data/pref_table_expected.inc"
    ;

// Collects the lines that begin with `tag`, split at tabs. The tag itself is field 0, so an R line
// yields fields 0 to 8. Adjacent tabs produce empty fields.
std::vector<std::vector<std::string>> ExpectedLines(char tag) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(kExpected);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != tag) continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      // When no tab remains, a length of npos takes the rest of the line.
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    lines.push_back(fields);
  }
  return lines;
}

// Splits a kinds field at '|': for example, "2|7" gives {2, 7}.
std::set<int> KindsOf(const std::string& kinds) {
  std::set<int> out;
  std::istringstream in(kinds);
  std::string item;
  while (std::getline(in, item, '|')) out.insert(std::atoi(item.c_str()));
  return out;
}

// A numeric range text: minimum, maximum, then optionally step, scale and decimals.
struct NumericRange {
  // Holds the number of fields sscanf read. Fields that were not read keep these defaults: "0 10"
  // gives count 2, step 1, scale 1 and 3 decimals.
  int count = 0;
  double min = 0, max = 0, step = 1, scale = 1;
  int decimals = 3;
};

NumericRange ParseNumbers(const char* text) {
  NumericRange r;
  r.count = std::sscanf(text, "%lg %lg %lg %lg %d", &r.min, &r.max, &r.step, &r.scale,
                        &r.decimals);
  return r;
}

// The values of a choice text: a piece starting with a digit or '-' and holding '=' after its
// first character sets the running value; every piece takes the running value, which then goes
// up by one.
std::vector<int> ChoiceValues(const char* text) {
  // Example: "A|B|5=C|D" gives 0, 1, 5, 6, and "-1=Off|On" gives −1, 0. Searching for '=' from
  // position 1 keeps a piece that merely starts with '=' from being numbered.
  std::vector<int> values;
  int running = 0;
  std::string all(text);
  size_t start = 0;
  for (;;) {
    size_t bar = all.find('|', start);
    std::string piece = all.substr(start, bar == std::string::npos ? bar : bar - start);
    bool numbered = !piece.empty() && (std::isdigit(static_cast<unsigned char>(piece[0])) ||
                                       piece[0] == '-') &&
                    piece.find('=', 1) != std::string::npos;
    if (numbered) running = std::atoi(piece.c_str());
    values.push_back(running++);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return values;
}

// Rows that edit no preference, such as headings and buttons, carry a negative first path entry.
bool IsPreferenceRow(const ParamSpec& row) { return row.path[0] >= 0; }

// Rows whose shown default is not the value a fresh store holds: the widths that follow the
// screen, and rows whose default text differs from the stored value by design.
const std::set<int> kDefaultTextDiffers = {30,  456, 340, 362, 363, 53,  94,  105, 414,
                                           418, 420, 421, 99,  103, 179, 300, 417};

// Fields 1 to 8 are the index, number, key, kinds, group, label, range and default. A text given
// as "=text" is compared after skipping its '=', and "?" skips the check.
TEST(PrefTableTest, RowsMatchTheTranscribedTable) {
  auto rows = ExpectedLines('R');
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPrefsGuiRowCount));
  for (const auto& e : rows) {
    ASSERT_EQ(e.size(), 9u);
    int index = std::atoi(e[1].c_str());
    ASSERT_GE(index, 0);
    ASSERT_LT(index, kPrefsGuiRowCount);
    const ParamSpec& row = prefsGUI[index];
    SCOPED_TRACE("row " + e[1] + " (" + e[2] + " " + e[3] + ")");
    EXPECT_EQ(row.reserved, 0);
    EXPECT_EQ(row.path[0], std::atoi(e[2].c_str()));
    EXPECT_EQ(row.path[1], -1);
    EXPECT_EQ(row.path[2], -1);
    EXPECT_EQ(row.path[3], -1);
    EXPECT_STREQ(row.key, e[3].c_str());
    EXPECT_TRUE(KindsOf(e[4]).count(row.kind)) << "kind " << row.kind << " not in " << e[4];
    EXPECT_STREQ(row.group, e[5].c_str());
    if (e[6] != "?") {
      EXPECT_STREQ(row.label, e[6].c_str() + 1);
    }
    if (e[7] != "?") {
      EXPECT_STREQ(row.range, e[7].c_str() + 1);
    }
    if (e[8] != "?") {
      EXPECT_STREQ(row.default_text, e[8].c_str() + 1);
    }
  }
}

TEST(PrefTableTest, DefaultsMatchTheTranscribedValues) {
  auto defaults = ExpectedLines('D');
  ASSERT_EQ(defaults.size(), static_cast<size_t>(kPrefDefaultCount));
  for (const auto& e : defaults) {
    ASSERT_EQ(e.size(), 4u);
    int number = std::atoi(e[1].c_str());
    SCOPED_TRACE("preference " + e[1]);
    const PrefDefault* d = FindPrefDefault(number);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, number);
    const std::string& type = e[2];
    const std::string& value = e[3];
    if (type == "i") {
      EXPECT_EQ(d->type, DT_INT);
      EXPECT_TRUE(d->fill == PrefFill::kValue || d->fill == PrefFill::kCleanupRecord);
      EXPECT_EQ(d->int_value, std::atoi(value.c_str()));
    } else if (type == "d") {
      EXPECT_EQ(d->type, DT_DBL);
      // Parsing the transcribed text must yield exactly the same double.
      EXPECT_EQ(d->double_value, std::strtod(value.c_str(), nullptr));  // exact
    } else if (type == "s") {
      EXPECT_EQ(d->type, DT_STR);
      EXPECT_STREQ(d->text, value.c_str());
    } else if (type == "t") {
      EXPECT_EQ(d->type, DT_NOD);
    } else if (type == "l") {
      EXPECT_EQ(d->type, DT_LIS);
      EXPECT_EQ(d->fill, PrefFill::kColorTable);
    } else if (type == "w") {
      EXPECT_EQ(d->type, DT_INT);
      EXPECT_EQ(d->fill, PrefFill::kScreenWidth);
    } else if (type == "b") {
      EXPECT_EQ(d->type, DT_INT);
      EXPECT_EQ(d->fill, PrefFill::kBuildNumber);
    } else {
      ADD_FAILURE() << "unknown type " << type;
    }
    // Only string defaults carry text. Every other default keeps an empty one.
    if (d->type != DT_STR) {
      EXPECT_STREQ(d->text, "");
    }
  }
  // Tables start empty except the preset folders and the rooms.
  EXPECT_EQ(FindPrefDefault(PREF_FOLDER)->fill, PrefFill::kFolderPresets);
  EXPECT_EQ(FindPrefDefault(85)->fill, PrefFill::kRoomDefaults);
  for (int n : {PREF_MRU, PREF_MRUEXP, 113, 319, 331}) {
    EXPECT_EQ(FindPrefDefault(n)->fill, PrefFill::kEmptyTable) << n;
  }
}

TEST(PrefTableTest, HiddenPreferencesAreTheNumbersWithoutRowOrTable) {
  std::set<int> expected;
  for (const auto& e : ExpectedLines('H')) expected.insert(std::atoi(e[1].c_str()));
  std::set<int> listed(kHiddenPrefNumbers, kHiddenPrefNumbers + kHiddenPrefCount);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.size(), static_cast<size_t>(kHiddenPrefCount));

  // Every number in use is exactly one of: a row, a table, hidden.
  std::set<int> with_row;
  for (const ParamSpec& row : prefsGUI) {
    if (IsPreferenceRow(row)) with_row.insert(row.path[0]);
  }
  for (const PrefDefault& d : kPrefDefaults) {
    bool table = d.type == DT_NOD || d.type == DT_LIS;
    // Counts how many of the three roles a number has. Any count other than one is either a gap or
    // an overlap.
    int roles = with_row.count(d.number) + listed.count(d.number) + (table ? 1 : 0);
    EXPECT_EQ(roles, 1) << d.number;
  }
  for (int n : with_row) EXPECT_NE(FindPrefDefault(n), nullptr) << n;
}

TEST(PrefTableTest, NumbersNeverSetHaveNoDefault) {
  std::set<int> never = {9, 10, 240, 242, 243};
  for (int n = 117; n <= 176; ++n) never.insert(n);
  int in_use = 0;
  // Starting at −1 and ending at the limit checks that both numbers just outside the range have no
  // default.
  for (int n = -1; n <= kPrefNumberLimit; ++n) {
    bool set = FindPrefDefault(n) != nullptr;
    EXPECT_EQ(set, n >= 0 && n < kPrefNumberLimit && !never.count(n)) << n;
    in_use += set;
  }
  EXPECT_EQ(in_use, kPrefDefaultCount);
  // Strictly increasing numbers also rule out duplicate defaults.
  for (int i = 1; i < kPrefDefaultCount; ++i) {
    EXPECT_LT(kPrefDefaults[i - 1].number, kPrefDefaults[i].number);
  }
}

TEST(PrefTableTest, CountsOfRowsAndKinds) {
  std::map<int, int> by_kind;
  int preference_rows = 0;
  for (const ParamSpec& row : prefsGUI) {
    ++by_kind[row.kind];
    preference_rows += IsPreferenceRow(row);
  }
  EXPECT_EQ(preference_rows, 387);
  EXPECT_EQ(by_kind, (std::map<int, int>{{kParamText, 16},
                                         {kParamInt, 86},
                                         {kParamReal, 95},
                                         {kParamAngle, 3},
                                         {kParamCheck, 127},
                                         {kParamButton, 5},
                                         {kParamLabel, 29},
                                         {kParamChoice, 53},
                                         {kParamModelList, 2},
                                         {kParamTextButton, 5}}));
  // Buttons and labels are the only kinds without a preference, and every other kind has one.
  for (const ParamSpec& row : prefsGUI) {
    bool edits = row.kind != kParamButton && row.kind != kParamLabel;
    EXPECT_EQ(IsPreferenceRow(row), edits) << row.key << " " << row.label;
  }
}

TEST(PrefTableTest, SectionsOpenWithHeadings) {
  // 28 runs of one group, each a section that opens with its heading: no group is split (the
  // post-solve script row belongs to the Solver section, not to a one-row File New section).
  std::vector<std::string> runs;
  for (int i = 0; i < kPrefsGuiRowCount; ++i) {
    const ParamSpec& row = prefsGUI[i];
    // Consecutive rows of the same group form one run. Only the first row of each run is checked
    // as a heading.
    if (!runs.empty() && runs.back() == row.group) continue;
    runs.push_back(row.group);
    EXPECT_EQ(row.kind, kParamLabel) << row.group;
    EXPECT_NE(std::strstr(row.label, "***"), nullptr) << row.group;
  }
  EXPECT_EQ(runs.size(), 28u);
  // No group name appears in two runs, so no section is split.
  EXPECT_EQ(std::set<std::string>(runs.begin(), runs.end()).size(), runs.size());
  EXPECT_EQ(prefsGUI[0].kind, kParamLabel);
  int headings = 0;
  for (int i = 0; i < kPrefsGuiRowCount; ++i) {
    const ParamSpec& row = prefsGUI[i];
    if (row.kind != kParamLabel) continue;
    EXPECT_STREQ(row.key, "");
    // The one label without "***" is a subheading, and it must be followed by the relNearClip row.
    if (std::strstr(row.label, "***") == nullptr) {
      EXPECT_STREQ(row.label, "Use Perspective Settings for these:");
      EXPECT_STREQ(prefsGUI[i + 1].key, "relNearClip");
      continue;
    }
    ++headings;
    EXPECT_TRUE(i == 0 || std::strcmp(prefsGUI[i - 1].group, row.group) != 0) << row.label;
  }
  EXPECT_EQ(headings, 28);
}

TEST(PrefTableTest, NumbersAndKeysAreUnique) {
  std::set<int> numbers;
  std::multiset<std::string> keys;
  for (const ParamSpec& row : prefsGUI) {
    // Labels all share an empty key and are skipped. Buttons are included, so their keys must be
    // unique as well.
    if (row.kind == kParamLabel) continue;
    keys.insert(row.key);
    if (IsPreferenceRow(row)) {
      EXPECT_TRUE(numbers.insert(row.path[0]).second) << row.path[0];
    }
  }
  for (const std::string& key : keys) {
    EXPECT_FALSE(key.empty());
    // The two OpenGL start-up switches share their key; scripts reach 63 by number only.
    EXPECT_EQ(keys.count(key), key == "oglcam" ? 2u : 1u) << key;
  }
  EXPECT_EQ(prefsGUI[PrefRowIndex(62)].key, std::string("oglcam"));
  EXPECT_EQ(prefsGUI[PrefRowIndex(63)].key, std::string("oglcam"));
}

TEST(PrefTableTest, RangesAreValid) {
  std::set<int> codes;
  for (const ParamSpec& row : prefsGUI) {
    SCOPED_TRACE(row.key);
    ASSERT_NE(row.label, nullptr);
    ASSERT_NE(row.range, nullptr);
    ASSERT_NE(row.default_text, nullptr);
    ASSERT_NE(row.help, nullptr);
    ASSERT_NE(row.group, nullptr);
    EXPECT_EQ(std::strchr(row.label, '\t'), nullptr);
    EXPECT_NE(row.label[0], '\0');
    EXPECT_NE(row.group[0], '\0');
    // Rows that edit a preference, and buttons, must have help text.
    if (IsPreferenceRow(row) || row.kind == kParamButton) {
      EXPECT_NE(row.help[0], '\0');
    }
    switch (row.kind) {
      case kParamInt:
      case kParamReal:
      case kParamAngle: {
        NumericRange r = ParseNumbers(row.range);
        EXPECT_GE(r.count, 2) << row.range;
        EXPECT_LE(r.min, r.max) << row.range;
        EXPECT_GT(r.step, 0) << row.range;
        EXPECT_NE(r.scale, 0) << row.range;
        EXPECT_GE(r.decimals, 0) << row.range;
        if (row.kind == kParamInt) {
          // Integer rows must have whole-number ends.
          EXPECT_EQ(r.min, std::floor(r.min));
          EXPECT_EQ(r.max, std::floor(r.max));
        }
        break;
      }
      case kParamChoice: {
        std::vector<int> values = ChoiceValues(row.range);
        EXPECT_GE(values.size(), 2u);
        EXPECT_EQ(std::set<int>(values.begin(), values.end()).size(), values.size())
            << row.range;
        break;
      }
      case kParamButton:
      case kParamTextButton: {
        char* end = nullptr;
        // A button's range is its command code, which must be a whole integer with no trailing
        // text. Together, the codes must be exactly 0 to 9 with none repeated.
        long code = std::strtol(row.range, &end, 10);
        EXPECT_TRUE(*row.range != '\0' && *end == '\0') << row.range;
        EXPECT_TRUE(codes.insert(static_cast<int>(code)).second) << code;
        break;
      }
      case kParamModelList:
        EXPECT_TRUE(std::strcmp(row.range, "1") == 0 || std::strcmp(row.range, "2") == 0);
        break;
      default:
        EXPECT_STREQ(row.range, "");
        break;
    }
  }
  EXPECT_EQ(codes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The value a fresh store holds for the row's preference, in shown units, and whether it is an
// int.
double StoredShown(const ParamSpec& row, const PrefDefault& d, int screen_width) {
  // 1056 is the same build value that the computed-defaults test passes. Numeric rows multiply the
  // stored value by the range's scale, so a stored 0.5 with scale 100 is shown as 50.
  double value = d.type == DT_INT ? PrefDefaultInt(d, screen_width, 1056) : d.double_value;
  if (row.kind == kParamInt || row.kind == kParamReal || row.kind == kParamAngle) {
    value *= ParseNumbers(row.range).scale;
  }
  // Angle rows store radians and show degrees, so π/2 shows as 90.
  if (row.kind == kParamAngle) value *= 180.0 / std::numbers::pi;
  return value;
}

TEST(PrefTableTest, DefaultsFitTheirRows) {
  for (const ParamSpec& row : prefsGUI) {
    if (!IsPreferenceRow(row)) continue;
    SCOPED_TRACE(row.key);
    const PrefDefault* d = FindPrefDefault(row.path[0]);
    ASSERT_NE(d, nullptr);
    switch (row.kind) {
      case kParamText:
      case kParamModelList:
      case kParamTextButton:
        EXPECT_EQ(d->type, DT_STR);
        if (!kDefaultTextDiffers.count(row.path[0])) {
          EXPECT_STREQ(row.default_text, d->text);
        }
        break;
      case kParamCheck: {
        EXPECT_EQ(d->type, DT_INT);
        // -1: a question not yet answered, asked at first use.
        EXPECT_TRUE(d->int_value >= -1 && d->int_value <= 1) << d->int_value;
        int shown = std::atoi(row.default_text);
        EXPECT_TRUE(shown >= -1 && shown <= 1) << row.default_text;
        if (!kDefaultTextDiffers.count(row.path[0])) {
          EXPECT_EQ(shown, d->int_value);
        }
        break;
      }
      case kParamChoice: {
        EXPECT_EQ(d->type, DT_INT);
        std::vector<int> values = ChoiceValues(row.range);
        EXPECT_NE(std::find(values.begin(), values.end(), d->int_value), values.end());
        EXPECT_EQ(std::atoi(row.default_text), d->int_value);
        break;
      }
      case kParamInt:
      case kParamReal:
      case kParamAngle: {
        EXPECT_EQ(d->type, row.kind == kParamInt ? DT_INT : DT_DBL);
        NumericRange r = ParseNumbers(row.range);
        // Widths of 800 and 4000 fall on both sides of the 1300 and 3000 screen-width thresholds,
        // so both computed defaults must fit the range.
        for (int width : {800, 4000}) {
          double shown = StoredShown(row, *d, width);
          EXPECT_GE(shown, r.min - 1e-9) << row.range;
          EXPECT_LE(shown, r.max + 1e-9) << row.range;
        }
        double text = std::strtod(row.default_text, nullptr);
        EXPECT_GE(text, r.min);
        EXPECT_LE(text, r.max);
        if (!kDefaultTextDiffers.count(row.path[0])) {
          // Single-precision defaults are shown to float accuracy.
          double shown = StoredShown(row, *d, 800);
          // The tolerance is relative to the shown value, with a floor of 1e-6 for values smaller
          // than 1.
          EXPECT_NEAR(text, shown, 1e-6 * std::max(1.0, std::fabs(shown)));
        }
        break;
      }
      default:
        ADD_FAILURE() << "kind " << row.kind;
    }
  }
}

TEST(PrefTableTest, ComputedDefaults) {
  struct Case {
    int number, width, expected;
  };
  // Each pair places the width just below and just at a threshold. Preference 30 changes between
  // 1300 and 1301, while 340, 362 and 363 change at 3000. Preference 24 does not depend on width.
  const Case cases[] = {
      {30, 1300, 0},   {30, 1301, 2},   {456, 1300, 1},  {456, 1301, 2},
      {340, 2999, 2},  {340, 3000, 3},  {362, 2999, 2},  {362, 3000, 3},
      {363, 2999, 4},  {363, 3000, 5},  {24, 3000, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrefDefaultInt(*FindPrefDefault(c.number), c.width, 1056), c.expected)
        << c.number << " at " << c.width;
  }
  // 10560 is ten times the 1056 that is passed in.
  EXPECT_EQ(PrefDefaultInt(*FindPrefDefault(477), 1920, 1056), 10560);
  // The tracker clean-up record, in the routine's field order.
  EXPECT_EQ(FindPrefDefault(277)->double_value, 2.0);
  EXPECT_EQ(FindPrefDefault(278)->double_value, 0.3);
  EXPECT_EQ(FindPrefDefault(279)->double_value, 2.0);
  EXPECT_EQ(FindPrefDefault(280)->int_value, 6);
  EXPECT_EQ(FindPrefDefault(281)->double_value, 5.0);
  EXPECT_EQ(FindPrefDefault(282)->int_value, -326);
  EXPECT_EQ(FindPrefDefault(283)->int_value, 0);
}

TEST(PrefTableTest, FolderPresetsFollowTheFolderKinds) {
  for (int i = 0; i < kPrefFolderKindCount; ++i) {
    // Presets are indexed by their folder kind.
    EXPECT_EQ(kPrefFolderPresets[i].kind, i);
    EXPECT_NE(kPrefFolderPresets[i].name[0], '\0');
  }
  EXPECT_STREQ(kPrefFolderPresets[PREF_FOLDER_IMAGE].name, "Images");
  EXPECT_STREQ(kPrefFolderPresets[PREF_FOLDER_IMAGE].subfolder, "");
  EXPECT_STREQ(kPrefFolderPresets[PREF_FOLDER_ANNSTORE].subfolder, "SubImage Upload");
  std::set<int> created;
  for (const PrefFolderPreset& f : kPrefFolderPresets) {
    if (f.create) created.insert(f.kind);
  }
  // Only these two preset folders are marked to be created.
  EXPECT_EQ(created, (std::set<int>{PREF_FOLDER_MESHDDAREA, PREF_FOLDER_PREPSETLIB}));
}

TEST(PrefTableTest, RegisteredOnceAsPrefsGui) {
  int found = 0;
  for (ParamTableReg* n = ParamTableList(); n != nullptr; n = n->next) {
    if (std::strcmp(n->name, "prefsGUI") != 0) continue;
    ++found;
    EXPECT_EQ(n, &prefsGUIReg);
    EXPECT_EQ(n->rows, prefsGUI);
    EXPECT_EQ(n->count, kPrefsGuiRowCount);
  }
  EXPECT_EQ(found, 1);
  // Registering the table a second time must not add another entry to the list.
  RegisterParamTable(&prefsGUIReg);
  found = 0;
  for (ParamTableReg* n = ParamTableList(); n != nullptr; n = n->next) found += n == &prefsGUIReg;
  EXPECT_EQ(found, 1);
}

TEST(PrefTableTest, RowIndexByNumber) {
  EXPECT_STREQ(prefsGUI[PrefRowIndex(PREF_THREAD)].key, "threads");
  EXPECT_STREQ(prefsGUI[PrefRowIndex(116)].key, "maxcache");
  // Numbers without a row, including −1 and values at either end of the range, give −1.
  for (int n : {-1, 0, 9, 77, 477, 497 + 1}) EXPECT_EQ(PrefRowIndex(n), -1) << n;
}

}  // namespace
}  // namespace molt
