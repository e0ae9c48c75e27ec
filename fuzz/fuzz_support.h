#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/paths.h"

namespace tavrel::fuzz {

// A broken invariant is a finding like a crash: libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                               \
  do {                                                                                                      \
    if (!(condition)) {                                                                                     \
      static_cast<void>(std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition)); \
      std::abort();                                                                                         \
    }                                                                                                       \
  } while (false)

// A folder of this process that stands in for the program's folder (TAVREL_HOME), so the files a
// target writes (device.dll, a language file, a parameter file) never reach a real installation.
// It is removed when the fuzzer exits normally.
class PrivateHome {
 public:
  static const std::filesystem::path& Path() {
    static const PrivateHome home;
    return home.path_;
  }

 private:
  PrivateHome() {
    path_ = Base() / ("tavrel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    ::setenv("TAVREL_HOME", path_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    InitPaths();
  }
  // Targets rewrite a file at every run; on a disk file system each rewrite waits for a flush,
  // so a memory file system is preferred unless TMPDIR names a place.
  static std::filesystem::path Base() {
    std::error_code ec;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec) &&
        ::access("/dev/shm", W_OK) == 0) {
      return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
  }
  ~PrivateHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Hands out the fuzzer's bytes from the front; what is asked for past the end reads as zero or
// as an empty span, so every input is valid.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    const auto taken = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }
  std::span<const std::uint8_t> Rest() {
    const auto taken = rest_;
    rest_ = {};
    return taken;
  }
  bool Empty() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tavrel::fuzz
