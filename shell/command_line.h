// The main program's command line: splitting it into words, reading the start-up options,
// collecting the arguments meant for scripts and naming the file to open.
#pragma once

#include <string>
#include <vector>

namespace molt {

struct StartupOptions {
  std::vector<std::string> script_folders;  // MOLTRAVE_SCRIPT_PATH pieces, then "-scripts"
  std::vector<std::string> script_args;     // unrecognised "-" words, "+" words and their partners
  std::string start_script_path;            // "-start"
  std::string start_menu_script;            // "-run"
  bool batch_mode = false;                  // "-b"
  bool wheel_to_main_window = false;        // "-mw"
  bool show_version = false;                // "-v" or "--version": later words are not read
  std::vector<int> ports;                   // "-port" / "-l"
  std::vector<std::string> pins;            // "-pin"
  std::string file_name;                    // the last plain word
};

// Cuts the command line (without the program's own name) into words: blanks separate words;
// a word that begins with a double quote runs to the next double quote (dropped) or the end.
std::vector<std::string> SplitCommandLine(const char* text);

// Appends the non-empty ';'-separated pieces of MOLTRAVE_SCRIPT_PATH's value.
void AddScriptPathFolders(const char* value, StartupOptions* options);

// Reads the options of the words, in order.
void ParseOptions(const std::vector<std::string>& words, StartupOptions* options);

// The extension of a path by the program's rule (".dpx" of clip.0001.dpx, none of shot.0001),
// with its dot; empty when there is none. The base name is the file part before it.
std::string PathExtension(const char* path);
std::string PathBaseName(const char* path);

// What start-up does with the file named on the command line.
enum class NamedFileKind { kNone, kScene, kScript, kImport, kIgnored };
NamedFileKind ClassifyNamedFile(const std::string& file_name);

// The edition word of this build and the version box's text.
inline constexpr const char* kEditionWord = "Studio";
inline constexpr int kVersionNumber = 2304;
inline constexpr const char* kVersionText = "2023.04.1056";
std::string VersionBoxText();

}  // namespace molt
