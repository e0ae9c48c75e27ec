#include "base/ini_file.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <system_error>

#include "base/code_page.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tavrel {
namespace {

constexpr std::uintmax_t kMaxFileBytes = kMaxProfileBytes;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view DropQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return v;
}

enum class LineKind { Other, Section, Entry };

struct Parsed {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section name or key
  std::string_view value;  // entry value, trimmed, quotes not yet dropped
};

Parsed ParseLine(std::string_view text) {
  Parsed p;
  const std::string_view t = Trim(text);
  if (t.empty() || t.front() == ';') return p;
  if (t.front() == '[') {
    const auto close = t.find(']');
    if (close != std::string_view::npos) {
      p.kind = LineKind::Section;
      p.name = Trim(t.substr(1, close - 1));
    }
    return p;
  }
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return p;
  p.name = Trim(t.substr(0, eq));
  if (p.name.empty()) return p;
  p.kind = LineKind::Entry;
  p.value = Trim(t.substr(eq + 1));
  return p;
}

std::string EncodeUtf16Le(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

bool ReplaceFileContents(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    target = fs::canonical(path, ec);
    if (ec) return false;
  }
  if (!fs::is_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec)) return false;
  const bool exists = fs::exists(target, ec);
  if (exists && !fs::is_regular_file(target, ec)) return false;
#ifndef _WIN32
  if (exists && ::access(target.c_str(), W_OK) != 0) return false;
#endif
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  fs::path temp = target;
  temp += ".tmp" + std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
#ifndef _WIN32
  struct stat info {};
  if (exists && ::stat(target.c_str(), &info) == 0) {
    ::chmod(temp.c_str(), info.st_mode & 07777);
  }
#endif
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

IniFile IniFile::Load(const fs::path& path) {
  const auto bytes = ReadRegularFile(path);
  if (!bytes) return IniFile{};
  IniFile file = FromBytes(*bytes);
  file.existed_ = true;
  return file;
}

IniFile IniFile::FromBytes(std::string_view bytes) {
  IniFile file;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    file.encoding_ = TextEncoding::Utf16LeBom;
    std::string_view body = bytes.substr(2);
    if (body.size() % 2 != 0) {
      file.tail_ = std::string(body.substr(body.size() - 1));
      body.remove_suffix(1);
    }
    bool newlineSeen = false;
    std::size_t start = 0;
    while (start < body.size()) {
      std::size_t end = start;
      while (end < body.size() && !(body[end] == '\n' && body[end + 1] == '\0')) end += 2;
      const bool hasLf = end < body.size();
      if (hasLf) end += 2;
      std::u16string units;
      for (std::size_t k = start; k < end; k += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[k]) |
                                              (static_cast<unsigned char>(body[k + 1]) << 8)));
      }
      if (hasLf) {
        units.pop_back();
        if (!newlineSeen) {
          file.newline_ = (!units.empty() && units.back() == u'\r') ? "\r\n" : "\n";
          newlineSeen = true;
        }
      }
      if (!units.empty() && units.back() == u'\r') units.pop_back();
      file.lines_.push_back(Line{std::string(body.substr(start, end - start)), Utf16ToUtf8(units)});
      start = end;
    }
    return file;
  }
  std::string_view body = bytes;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    file.encoding_ = TextEncoding::Utf8Bom;
    body.remove_prefix(3);
  } else {
    file.encoding_ = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
  }
  bool newlineSeen = false;
  std::size_t start = 0;
  while (start < body.size()) {
    auto lf = body.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? body.size() : lf + 1;
    Line line;
    line.raw = std::string(body.substr(start, end - start));
    std::string_view content = body.substr(start, end - start);
    if (!content.empty() && content.back() == '\n') {
      content.remove_suffix(1);
      if (!newlineSeen) {
        file.newline_ = (!content.empty() && content.back() == '\r') ? "\r\n" : "\n";
        newlineSeen = true;
      }
    }
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    line.text = file.encoding_ == TextEncoding::Gbk ? DeviceToUtf8(content) : std::string(content);
    file.lines_.push_back(std::move(line));
    start = end;
  }
  return file;
}

IniFile::Located IniFile::Locate(std::string_view section, std::string_view key) const {
  Located found;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = ParseLine(lines_[i].text);
    if (p.kind == LineKind::Section) {
      if (inSection) break;  // only the first occurrence of a section counts
      if (EqualsNoCase(p.name, section)) {
        inSection = true;
        found.sectionLine = static_cast<std::ptrdiff_t>(i);
        found.lastEntryLine = found.sectionLine;
      }
      continue;
    }
    if (!inSection) continue;
    if (!Trim(lines_[i].text).empty()) found.lastEntryLine = static_cast<std::ptrdiff_t>(i);
    if (p.kind == LineKind::Entry && found.keyLine < 0 && EqualsNoCase(p.name, key)) {
      found.keyLine = static_cast<std::ptrdiff_t>(i);
    }
  }
  return found;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const Located found = Locate(section, key);
  if (found.keyLine < 0) return std::nullopt;
  return std::string(DropQuotes(ParseLine(lines_[static_cast<std::size_t>(found.keyLine)].text).value));
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::size_t maxChars) const {
  const auto value = Find(section, key);
  return Utf8Prefix(value ? std::string_view(*value) : defaultValue, maxChars);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  const auto value = Find(section, key);
  if (!value) return defaultValue;
  std::string_view v = *value;
  bool negative = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<int>::max()) {
      n = std::numeric_limits<int>::max();
      break;
    }
  }
  return static_cast<int>(negative ? -n : n);
}

std::string IniFile::Encode(std::string_view utf8) const {
  switch (encoding_) {
    case TextEncoding::Utf16LeBom:
      return EncodeUtf16Le(utf8);
    case TextEncoding::Gbk:
      return Utf8ToDevice(utf8);
    default:
      return std::string(utf8);
  }
}

bool IniFile::IsTerminated(const Line& line) const {
  const std::string lf = Encode("\n");
  return line.raw.size() >= lf.size() && line.raw.compare(line.raw.size() - lf.size(), lf.size(), lf) == 0;
}

IniFile::Line IniFile::MakeLine(std::string_view text, bool terminated) const {
  return Line{Encode(std::string(text) + (terminated ? newline_ : std::string())), std::string(text)};
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const auto terminate = [this](Line& line) {
    if (!IsTerminated(line)) line.raw += Encode(newline_);
  };
  const Located found = Locate(section, key);
  if (found.keyLine >= 0) {
    Line& line = lines_[static_cast<std::size_t>(found.keyLine)];
    const std::string keyAsWritten(ParseLine(line.text).name);
    line = MakeLine(keyAsWritten + "=" + std::string(value), IsTerminated(line));
    return;
  }
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (found.sectionLine >= 0) {
    const auto after = static_cast<std::size_t>(found.lastEntryLine);
    terminate(lines_[after]);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, MakeLine(entry, true));
    return;
  }
  if (!lines_.empty()) terminate(lines_.back());
  lines_.push_back(MakeLine("[" + std::string(section) + "]", true));
  lines_.push_back(MakeLine(entry, true));
}

std::string IniFile::ToBytes() const {
  std::string out;
  if (encoding_ == TextEncoding::Utf16LeBom) out = "\xFF\xFE";
  if (encoding_ == TextEncoding::Utf8Bom) out = "\xEF\xBB\xBF";
  for (const Line& line : lines_) out += line.raw;
  out += tail_;
  return out;
}

bool IniFile::Save(const fs::path& path) const { return ReplaceFileContents(path, ToBytes()); }

IniIndex IniIndex::Build(const IniFile& file) {
  IniIndex index;
  std::vector<std::string> sectionsSeen;
  bool inSection = false;
  std::string section;
  for (const IniFile::Line& line : file.lines_) {
    const Parsed p = ParseLine(line.text);
    if (p.kind == LineKind::Section) {
      const std::string lower = Key(p.name, {});
      // Only the first occurrence of a section counts, as for Find.
      inSection = std::find(sectionsSeen.begin(), sectionsSeen.end(), lower) == sectionsSeen.end();
      if (inSection) sectionsSeen.push_back(lower);
      section = std::string(p.name);
      continue;
    }
    if (!inSection || p.kind != LineKind::Entry) continue;
    index.values_.try_emplace(Key(section, p.name), DropQuotes(p.value));
  }
  return index;
}

// The section's length leads, so no byte a name may hold (a NUL included) can make two pairs meet.
std::string IniIndex::Key(std::string_view section, std::string_view key) {
  std::string out = std::to_string(section.size());
  out.reserve(out.size() + section.size() + key.size() + 1);
  out.push_back(':');
  for (char c : section) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (char c : key) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return out;
}

const std::string* IniIndex::Find(std::string_view section, std::string_view key) const {
  const auto it = values_.find(Key(section, key));
  return it == values_.end() ? nullptr : &it->second;
}

std::string IniIndex::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                std::size_t maxChars) const {
  const std::string* value = Find(section, key);
  return Utf8Prefix(value != nullptr ? std::string_view(*value) : defaultValue, maxChars);
}

std::string ProfileReadString(const fs::path& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t maxChars) {
  return IniFile::Load(path).GetString(section, key, defaultValue, maxChars);
}

int ProfileReadInt(const fs::path& path, std::string_view section, std::string_view key, int defaultValue) {
  return IniFile::Load(path).GetInt(section, key, defaultValue);
}

bool ProfileWriteString(const fs::path& path, std::string_view section, std::string_view key, std::string_view value) {
  std::error_code ec;
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return false;
  IniFile file = IniFile::Load(path);
  if (!file.Existed() && fs::exists(path, ec)) return false;  // present but unreadable: keep it
  file.Set(section, key, value);
  return file.Save(path);
}

}  // namespace tavrel
