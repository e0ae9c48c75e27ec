#include "base/parsed_file.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace tavrel {
namespace {

// What tells a changed file from an unchanged one without reading it.
struct FileStamp {
  std::uintmax_t size = 0;
  long long modified = 0;
  long long changed = 0;
  std::uintmax_t inode = 0;
  std::uintmax_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> Stamp(const fs::path& path) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uintmax_t>(st.st_size),
                   static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
                   static_cast<std::uintmax_t>(st.st_ino), static_cast<std::uintmax_t>(st.st_dev)};
#else
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto since = std::chrono::clock_cast<std::chrono::system_clock>(modified).time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return FileStamp{size, static_cast<long long>(ns), static_cast<long long>(ns), 0, 0};
#endif
}

struct Entry {
  FileStamp stamp;
  std::shared_ptr<const IniIndex> index;
  bool trusted = false;
};

// File times tick more coarsely than a program can write: a same-size rewrite within one tick
// of the parse would keep its stamp. A parse that may have raced such a write is not trusted,
// so the file is parsed again until its last change lies safely before a parse.
constexpr long long kTimeTickNs = 100'000'000;

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::mutex cacheMutex;
std::map<fs::path, Entry> cache;  // a handful of paths: the language files and device.dll
// Paths seen are few, but a long session switching languages must not grow without end.
constexpr std::size_t kMaxEntries = 16;

const std::shared_ptr<const IniIndex>& EmptyIndex() {
  static const auto empty = std::make_shared<const IniIndex>(IniIndex::Build(IniFile::FromBytes({})));
  return empty;
}

}  // namespace

std::shared_ptr<const IniIndex> CachedProfile(const fs::path& path) {
  const std::optional<FileStamp> stamp = Stamp(path);
  if (!stamp) {
    const std::lock_guard lock(cacheMutex);
    cache.erase(path);
    return EmptyIndex();
  }
  {
    const std::lock_guard lock(cacheMutex);
    const auto it = cache.find(path);
    if (it != cache.end() && it->second.trusted && it->second.stamp == *stamp) return it->second.index;
  }
  const long long parsedAt = NowNs();
  // Parsed outside the lock, so a large file never holds up lookups of the others. The stamp
  // taken before the read is the one kept: a change made while reading shows at the next call.
  auto index = std::make_shared<const IniIndex>(IniIndex::Build(IniFile::Load(path)));
  const std::lock_guard lock(cacheMutex);
  if (cache.size() >= kMaxEntries && cache.find(path) == cache.end()) cache.clear();
  const bool trusted = std::max(stamp->modified, stamp->changed) + kTimeTickNs < parsedAt;
  cache[path] = Entry{*stamp, index, trusted};
  return index;
}

}  // namespace tavrel
