#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where the program keeps its files, decided once at start-up:
// - kPortable: a file named `portable` lies beside the executable (the build writes one into its
//   output folders); everything lives in that folder.
// - kHome: TAVREL_HOME is set; the same layout rooted there, and the shared folder is not read.
// - kInstalled: settings under $XDG_CONFIG_HOME/tavrel, language files under
//   $XDG_DATA_HOME/tavrel, and the files that come with the program read from <bin>/../share/tavrel
//   after the user's own.
enum class PathMode { kPortable, kHome, kInstalled };

std::string_view PathModeName(PathMode mode);

// What the layout is computed from, so that tests can give any executable folder and environment.
struct PathEnvironment {
  std::filesystem::path executableFolder;
  std::string tavrelHome;     // TAVREL_HOME; empty when unset
  std::string xdgConfigHome;  // used only when absolute, as the XDG rules say
  std::string xdgDataHome;
  std::string home;  // HOME, or the account's home folder when HOME is unset
};

struct PathLayout {
  PathMode mode = PathMode::kPortable;
  // The folder of the portable layout (the executable's folder or TAVREL_HOME); when installed,
  // the executable's folder, which holds no files of the program.
  std::filesystem::path exeDir;
  std::filesystem::path settingsFolder;
  // Where device.dll and update.dll are looked for, in order.
  std::vector<std::filesystem::path> programFileFolders;
  // Where language files are looked for, in order; the first is the one written to.
  std::vector<std::filesystem::path> languageFolders;
  std::filesystem::path sharedFolder;  // empty unless installed
  std::filesystem::path keyFolder;     // $XDG_CONFIG_HOME/tavrel in every mode; empty without a home
};

PathEnvironment CurrentPathEnvironment();
// Looks at the file system only for the `portable` marker beside the executable.
PathLayout ComputePathLayout(const PathEnvironment& environment);

// Fixes the layout from the running executable and the environment. Called once at start-up;
// calling it again (tests do, after changing TAVREL_HOME) fixes it anew.
void InitPaths();
// The same from a given environment, for tests that play an installed program.
void InitPaths(const PathEnvironment& environment);
PathLayout CurrentPaths();
PathMode CurrentPathMode();

// Every file the program opens without asking the user is found through these; nothing comes
// from the working directory.
std::filesystem::path ExeDir();
std::filesystem::path SettingsFolder();  // CfgFiles
std::filesystem::path SettingsPath();    // CfgFiles/SysConfig.ini
// Creates the settings folder before a save: in the portable layouts only the folder itself, as
// the program always has; when installed also the XDG folders above it. Failures are left to the
// write that follows.
void CreateSettingsFolder();

std::vector<std::filesystem::path> LanguageFolders();
std::filesystem::path UserLanguageFolder();
void CreateUserLanguageFolder();

// device.dll or update.dll: the first that exists in programFileFolders, else where the user's
// own copy would be.
std::filesystem::path ProgramFilePath(std::string_view name);

// $XDG_CONFIG_HOME/tavrel (or ~/.config/tavrel) from the environment as it is now; empty when
// there is no home at all.
std::filesystem::path UserConfigFolder();

// Lines naming the mode and the folders in use, for `--version` and the About box.
std::string DescribePaths(const PathLayout& layout);

}  // namespace tavrel
