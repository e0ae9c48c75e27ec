#include "base/parsed_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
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

// A parse under way, which every lookup that saw the same stamp waits for instead of parsing too:
// a thousand workers logging at once would otherwise each parse a file just written.
struct Parse {
  FileStamp stamp;
  std::shared_future<std::shared_ptr<const IniIndex>> result;
};

std::mutex cacheMutex;
std::map<fs::path, Entry> cache;  // a handful of paths: the language files and device.dll
std::map<fs::path, std::shared_ptr<Parse>> parsing;
std::atomic<std::size_t> parseCount{0};

// Called with the lock held. A parse of a newer stamp that started meanwhile keeps its place.
void ForgetParse(const fs::path& path, const std::shared_ptr<Parse>& done) {
  const auto it = parsing.find(path);
  if (it != parsing.end() && it->second == done) parsing.erase(it);
}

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
  std::promise<std::shared_ptr<const IniIndex>> promise;
  const auto mine = std::make_shared<Parse>(Parse{*stamp, promise.get_future().share()});
  std::shared_future<std::shared_ptr<const IniIndex>> theirs;
  {
    const std::lock_guard lock(cacheMutex);
    const auto it = cache.find(path);
    if (it != cache.end() && it->second.trusted && it->second.stamp == *stamp) return it->second.index;
    const auto running = parsing.find(path);
    if (running != parsing.end() && running->second->stamp == *stamp) {
      theirs = running->second->result;
    } else {
      parsing[path] = mine;
    }
  }
  // Waited for outside the lock, which the parse needs to finish.
  if (theirs.valid()) return theirs.get();
  const long long parsedAt = NowNs();
  // Parsed outside the lock, so a large file never holds up lookups of the others. The stamp
  // taken before the read is the one kept: a change made while reading shows at the next call.
  std::shared_ptr<const IniIndex> index;
  try {
    index = std::make_shared<const IniIndex>(IniIndex::Build(IniFile::Load(path)));
  } catch (...) {
    promise.set_exception(std::current_exception());
    const std::lock_guard lock(cacheMutex);
    ForgetParse(path, mine);
    throw;
  }
  parseCount.fetch_add(1, std::memory_order_relaxed);
  {
    const std::lock_guard lock(cacheMutex);
    if (cache.size() >= kMaxEntries && cache.find(path) == cache.end()) cache.clear();
    const bool trusted = std::max(stamp->modified, stamp->changed) + kTimeTickNs < parsedAt;
    cache[path] = Entry{*stamp, index, trusted};
    ForgetParse(path, mine);
  }
  promise.set_value(index);
  return index;
}

std::size_t ProfileParseCount() { return parseCount.load(std::memory_order_relaxed); }

}  // namespace tavrel
