/*
 * Checks the command-line routines against worked inputs: word splitting with quotes and blanks,
 * options and their arguments, script arguments after "+" marks, the early stop at "-v", the order
 * of script folders, and the extension rule with the file kinds it leads to. Each test builds its
 * own StartupOptions, so no state passes between them.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace molt {
namespace {

using Words = std::vector<std::string>;

TEST(CommandLineTest, SplitsWordsAndQuotedPaths) {
  EXPECT_TRUE(SplitCommandLine("").empty());
  EXPECT_TRUE(SplitCommandLine(" \t\r\n").empty());
  EXPECT_EQ(SplitCommandLine("\"C:\\my shots\\a.mtz\" -b"), (Words{"C:\\my shots\\a.mtz", "-b"}));
  // Without quotes the blank splits a Windows path in two.
  EXPECT_EQ(SplitCommandLine("C:\\my shots\\a.mtz"), (Words{"C:\\my", "shots\\a.mtz"}));
  // A quote inside a word opens nothing and stays in the word.
  EXPECT_EQ(SplitCommandLine("a\"b c"), (Words{"a\"b", "c"}));
  EXPECT_EQ(SplitCommandLine("\"unterminated word"), (Words{"unterminated word"}));
  // An empty quoted pair still gives a word, the empty one.
  EXPECT_EQ(SplitCommandLine("\"\" x"), (Words{"", "x"}));
}

TEST(CommandLineTest, OptionsTakeTheirArguments) {
  StartupOptions o;
  ParseOptions({"-b", "-mw", "-run", "Tidy", "-start", "s.zrv", "-scripts", "/s", "-port", "5000",
                "-l", "abc", "-pin", "1234", "scene.mtz", "other.mtz"},
               &o);
  EXPECT_TRUE(o.batch_mode);
  EXPECT_TRUE(o.wheel_to_main_window);
  EXPECT_EQ(o.start_menu_script, "Tidy");
  EXPECT_EQ(o.start_script_path, "s.zrv");
  EXPECT_EQ(o.script_folders, Words{"/s"});
  // "-l abc" reads as port 0, since atoi finds no digits.
  EXPECT_EQ(o.ports, (std::vector<int>{5000, 0}));
  EXPECT_EQ(o.pins, Words{"1234"});
  EXPECT_EQ(o.file_name, "other.mtz");  // the last one wins
}

TEST(CommandLineTest, ScriptArgumentsAndMarks) {
  StartupOptions a;
  // beta follows a "+" word and joins the script arguments, -gamma is an unknown option, and
  // delta, after a "-" word, is the file name.
  ParseOptions({"+alpha", "beta", "-gamma", "delta"}, &a);
  EXPECT_EQ(a.script_args, (Words{"+alpha", "beta", "-gamma"}));
  EXPECT_EQ(a.file_name, "delta");

  StartupOptions b;
  // -run after a mark is still read as an option and takes Tidy as its argument.
  ParseOptions({"+alpha", "-run", "Tidy"}, &b);
  EXPECT_EQ(b.script_args, Words{"+alpha"});
  EXPECT_EQ(b.start_menu_script, "Tidy");

  StartupOptions c;
  // -start as the last word has no argument, so it becomes a script argument.
  ParseOptions({"x.mtz", "-start"}, &c);  // an option without its argument
  EXPECT_EQ(c.script_args, Words{"-start"});
  EXPECT_EQ(c.start_script_path, "");
}

TEST(CommandLineTest, VersionStopsReadingOptions) {
  StartupOptions o;
  ParseOptions({"-v", "-b", "scene.mtz"}, &o);
  EXPECT_TRUE(o.show_version);
  EXPECT_FALSE(o.batch_mode);
  EXPECT_EQ(o.file_name, "");
  // Only the prefix is checked, since the build time at the end differs from build to build.
  EXPECT_EQ(VersionBoxText().rfind("Moltrave Studio 2304 ie 2023.04.1056, compiled ", 0), 0u);
  EXPECT_EQ(VersionBoxText().back(), '\n');
}

TEST(CommandLineTest, ScriptPathPieces) {
  StartupOptions o;
  // Empty pieces are skipped, and the environment's folders come before those of "-scripts".
  AddScriptPathFolders("/a;;/b c;", &o);
  ParseOptions({"-scripts", "/d"}, &o);
  EXPECT_EQ(o.script_folders, (Words{"/a", "/b c", "/d"}));
}

TEST(CommandLineTest, ExtensionRuleAndNamedFiles) {
  struct Case {
    const char* path;
    const char* ext;
    const char* base;
    NamedFileKind kind;
  } cases[] = {
      {"shot.0001", "", "shot.0001", NamedFileKind::kIgnored},
      {"clip.0001.dpx", ".dpx", "clip.0001", NamedFileKind::kIgnored},
      {"/p/A.MTZ", ".MTZ", "A", NamedFileKind::kScene},
      {"C:run.zrv", ".zrv", "run", NamedFileKind::kScript},
      {"x/y.v1/mesh.obj", ".obj", "mesh", NamedFileKind::kImport},
      {"dir.d/noext", "", "noext", NamedFileKind::kIgnored},
  };
  // Each case checks the extension, the base name and the kind of one path; a dot in a folder name
  // (y.v1, dir.d) never makes an extension.
  for (const Case& c : cases) {
    EXPECT_EQ(PathExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(PathBaseName(c.path), c.base) << c.path;
    EXPECT_EQ(ClassifyNamedFile(c.path), c.kind) << c.path;
  }
  // The empty name is kNone, not kIgnored.
  EXPECT_EQ(ClassifyNamedFile(""), NamedFileKind::kNone);
}

}  // namespace
}  // namespace molt
