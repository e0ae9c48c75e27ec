#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LeBom, Gbk };

// Profile files are small; a file bigger than this is not one of ours and is never read.
inline constexpr std::uintmax_t kMaxProfileBytes = std::uintmax_t{64} * 1024 * 1024;

// A profile (INI) file with the classic semantics every file of this program relies on: section
// and key names compare without regard to ASCII case, the first occurrence counts, blanks around
// a value and one pair of enclosing quotes are dropped. Every line is kept as the bytes it was
// read as, so a write changes only the line it means to and garbage elsewhere survives.
class IniFile {
 public:
  // A missing, unreadable or non-regular file loads as an empty document.
  static IniFile Load(const std::filesystem::path& path);
  static IniFile FromBytes(std::string_view bytes);

  bool Existed() const { return existed_; }
  TextEncoding Encoding() const { return encoding_; }

  // The raw value (trimmed, quotes dropped), or nullopt when the section or key is absent.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The value cut to maxChars characters, or the default (also cut) when absent.
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t maxChars) const;
  // Leading decimal digits (with an optional minus sign) of the value; none gives 0.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // Replaces the key's line in place, or appends it to its section, or appends the section.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  std::string ToBytes() const;
  // Writes the file through a temporary file beside it; fails, changing nothing, when the folder
  // is missing or the path names something other than a regular file.
  bool Save(const std::filesystem::path& path) const;

 private:
  friend class IniIndex;
  struct Line {
    std::string raw;   // bytes as read, line terminator included
    std::string text;  // UTF-8 content without the terminator
  };
  struct Located {
    std::ptrdiff_t sectionLine = -1;
    std::ptrdiff_t keyLine = -1;
    std::ptrdiff_t lastEntryLine = -1;
  };

  Located Locate(std::string_view section, std::string_view key) const;
  std::string Encode(std::string_view utf8) const;
  bool IsTerminated(const Line& line) const;
  Line MakeLine(std::string_view text, bool terminated) const;

  std::vector<Line> lines_;
  std::string tail_;  // a trailing odd byte of a UTF-16 file
  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string newline_ = "\r\n";
  bool existed_ = false;
};

// What Find answers for every key of a file (the first occurrence of a section and of a key in
// it), looked up in constant time, for files read on every lookup however large they are.
class IniIndex {
 public:
  static IniIndex Build(const IniFile& file);

  const std::string* Find(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t maxChars) const;

 private:
  static std::string Key(std::string_view section, std::string_view key);

  std::unordered_map<std::string, std::string> values_;
};

std::string ProfileReadString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t maxChars);
int ProfileReadInt(const std::filesystem::path& path, std::string_view section, std::string_view key, int defaultValue);
// Creates the file when missing, never its folder. Returns false when nothing was written.
bool ProfileWriteString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Reads a whole regular file; nullopt for a missing file, a folder, a FIFO or a device, so that
// opening it can never block.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);
// Writes bytes to a temporary file beside `path` and moves it into place.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavrel
