#pragma once

#include <filesystem>

namespace tavrel {

// Fixes exeDir: the folder of the running executable, or TAVREL_HOME when that is set. Called
// once at start-up; calling it again (tests do, after changing TAVREL_HOME) fixes it anew.
void InitPaths();

// Every file the program opens without asking the user lives below this folder; nothing comes
// from the working directory.
std::filesystem::path ExeDir();
std::filesystem::path SettingsPath();   // ExeDir/CfgFiles/SysConfig.ini
std::filesystem::path SettingsFolder(); // ExeDir/CfgFiles

}  // namespace tavrel
