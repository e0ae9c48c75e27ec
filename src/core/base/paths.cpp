#include "base/paths.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tavrel {
namespace {

constexpr const char* kPortableMarker = "portable";
constexpr const char* kFolderName = "tavrel";

std::mutex pathMutex;
std::shared_ptr<const PathLayout> current;

fs::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::path(buffer).parent_path();
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  return fs::current_path(ec);
#endif
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string AccountHome() {
#ifdef _WIN32
  return Variable("USERPROFILE");
#else
  std::string home = Variable("HOME");
  if (!home.empty()) return home;
  // A service or a `setpriv` run may have no HOME; the account database still names one.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
#endif
}

// An XDG base folder: the variable when it names an absolute path, else the default below home.
fs::path XdgFolder(const std::string& variable, const std::string& home, const fs::path& defaultBelowHome) {
  if (!variable.empty() && fs::path(variable).is_absolute()) return fs::path(variable);
  if (home.empty()) return {};
  return fs::path(home) / defaultBelowHome;
}

fs::path ConfigBase(const PathEnvironment& environment) {
#ifdef _WIN32
  if (environment.xdgConfigHome.empty()) return fs::path(Variable("APPDATA"));
#endif
  return XdgFolder(environment.xdgConfigHome, environment.home, fs::path(".config"));
}

fs::path DataBase(const PathEnvironment& environment) {
#ifdef _WIN32
  if (environment.xdgDataHome.empty()) return fs::path(Variable("LOCALAPPDATA"));
#endif
  return XdgFolder(environment.xdgDataHome, environment.home, fs::path(".local") / "share");
}

fs::path Below(const fs::path& base, const fs::path& rest) { return base.empty() ? fs::path() : base / rest; }

std::shared_ptr<const PathLayout> Layout() {
  {
    const std::lock_guard lock(pathMutex);
    if (current) return current;
  }
  InitPaths();
  const std::lock_guard lock(pathMutex);
  return current;
}

}  // namespace

std::string_view PathModeName(PathMode mode) {
  switch (mode) {
    case PathMode::kPortable:
      return "portable";
    case PathMode::kHome:
      return "portable (TAVREL_HOME)";
    case PathMode::kInstalled:
      return "installed";
  }
  return "unknown";
}

PathEnvironment CurrentPathEnvironment() {
  PathEnvironment environment;
  environment.executableFolder = ExecutableFolder();
  environment.tavrelHome = Variable("TAVREL_HOME");
  environment.xdgConfigHome = Variable("XDG_CONFIG_HOME");
  environment.xdgDataHome = Variable("XDG_DATA_HOME");
  environment.home = AccountHome();
  return environment;
}

PathLayout ComputePathLayout(const PathEnvironment& environment) {
  PathLayout layout;
  layout.keyFolder = Below(ConfigBase(environment), kFolderName);
  fs::path root;
  if (!environment.tavrelHome.empty()) {
    layout.mode = PathMode::kHome;
    root = fs::path(environment.tavrelHome);
  } else {
    std::error_code ec;
    if (fs::is_regular_file(environment.executableFolder / kPortableMarker, ec)) {
      layout.mode = PathMode::kPortable;
      root = environment.executableFolder;
    } else {
      layout.mode = PathMode::kInstalled;
    }
  }
  if (layout.mode != PathMode::kInstalled) {
    layout.exeDir = root;
    layout.settingsFolder = root / "CfgFiles";
    layout.programFileFolders = {root};
    layout.languageFolders = {root / "Language"};
    return layout;
  }
  // Found from the executable, not compiled in, so that an unpacked or relocated tree works too.
  layout.exeDir = environment.executableFolder;
  layout.sharedFolder = (environment.executableFolder / ".." / "share" / kFolderName).lexically_normal();
  const fs::path userConfig = layout.keyFolder;
  const fs::path userData = Below(DataBase(environment), kFolderName);
  layout.settingsFolder = Below(userConfig, "CfgFiles");
  if (!userConfig.empty()) layout.programFileFolders.push_back(userConfig);
  layout.programFileFolders.push_back(layout.sharedFolder);
  if (!userData.empty()) layout.languageFolders.push_back(userData / "Language");
  layout.languageFolders.push_back(layout.sharedFolder / "Language");
  return layout;
}

void InitPaths() { InitPaths(CurrentPathEnvironment()); }

void InitPaths(const PathEnvironment& environment) {
  auto layout = std::make_shared<const PathLayout>(ComputePathLayout(environment));
  const std::lock_guard lock(pathMutex);
  current = std::move(layout);
}

PathLayout CurrentPaths() { return *Layout(); }

PathMode CurrentPathMode() { return Layout()->mode; }

fs::path ExeDir() { return Layout()->exeDir; }

fs::path SettingsFolder() { return Layout()->settingsFolder; }

fs::path SettingsPath() {
  const fs::path folder = SettingsFolder();
  return folder.empty() ? fs::path() : folder / "SysConfig.ini";
}

void CreateSettingsFolder() {
  const auto layout = Layout();
  if (layout->settingsFolder.empty()) return;
  std::error_code ec;
  if (layout->mode == PathMode::kInstalled) {
    fs::create_directories(layout->settingsFolder, ec);
  } else {
    fs::create_directory(layout->settingsFolder, ec);
  }
}

std::vector<fs::path> LanguageFolders() { return Layout()->languageFolders; }

fs::path UserLanguageFolder() {
  const auto layout = Layout();
  // Without a home the shared folder comes first; it is never written to.
  if (layout->mode == PathMode::kInstalled && layout->languageFolders.size() < 2) return {};
  return layout->languageFolders.front();
}

void CreateUserLanguageFolder() {
  const fs::path folder = UserLanguageFolder();
  if (folder.empty()) return;
  std::error_code ec;
  if (CurrentPathMode() == PathMode::kInstalled) {
    fs::create_directories(folder, ec);
  } else {
    fs::create_directory(folder, ec);
  }
}

fs::path ProgramFilePath(std::string_view name) {
  const auto layout = Layout();
  for (const fs::path& folder : layout->programFileFolders) {
    std::error_code ec;
    fs::path path = folder / name;
    if (fs::exists(path, ec)) return path;
  }
  return layout->programFileFolders.front() / name;
}

fs::path UserConfigFolder() {
  PathEnvironment environment;
  environment.xdgConfigHome = Variable("XDG_CONFIG_HOME");
  environment.home = AccountHome();
  return Below(ConfigBase(environment), kFolderName);
}

std::string DescribePaths(const PathLayout& layout) {
  const auto list = [](const std::vector<fs::path>& folders) {
    std::string text;
    for (const fs::path& folder : folders) {
      if (!text.empty()) text += ", ";
      text += folder.string();
    }
    return text;
  };
  std::string text = "mode: " + std::string(PathModeName(layout.mode)) + "\n";
  text += "settings: " + (layout.settingsFolder / "SysConfig.ini").string() + "\n";
  text += "language files: " + list(layout.languageFolders) + "\n";
  text += "device.dll, update.dll: " + list(layout.programFileFolders) + "\n";
  text += "protection key: " +
          (layout.keyFolder.empty() ? std::string("(no home folder)") : (layout.keyFolder / "secret.key").string()) +
          "\n";
  return text;
}

}  // namespace tavrel
