#include "params/param_check.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "params/param_file.h"

namespace tavrel {
namespace {

enum class Kind { Number, Address, Text };

struct Rule {
  const char* key;
  Kind kind;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

constexpr Rule kNetRules[] = {
    {"IpAllocType", Kind::Number, 0, 1},
    {"DevIp", Kind::Address},
    {"DevIpMask", Kind::Address},
    {"DevIpGate", Kind::Address},
    {"DnsServer1", Kind::Address},
    {"DnsServer2", Kind::Address},
    {"ReportServerIp", Kind::Address},
    {"ReportServerPort", Kind::Number, 0, 65535},
    {"ReportServerTime", Kind::Number, 0, 99},
};

// ComNetLive's range depends on the port's mode and is checked apart.
constexpr Rule kPortRulesBeforeLive[] = {
    {"ComBtv", Kind::Number, 0, 7},   {"ComDataLen", Kind::Number, 5, 8}, {"ComStop", Kind::Number, 0, 1},
    {"ComCheck", Kind::Number, 0, 2}, {"ComNetMode", Kind::Number, 0, 2},
};
constexpr Rule kPortRulesAfterLive[] = {
    {"ComNetMaxLink", Kind::Number, 0, 255},  {"ComNetPort", Kind::Number, 0, 65535},
    {"ComNetServerType", Kind::Number, 0, 1}, {"ComNetSerhttp", Kind::Text},
    {"ComNetServerIp", Kind::Address},        {"ComNetServerPort", Kind::Number, 0, 65535},
};

constexpr std::uint64_t kUdpMode = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal digits only: the import reads a sign or text after the digits in ways the file
// does not show ("-1" becomes 255, "80 tcp" becomes 80).
std::optional<std::uint64_t> Decimal(std::string_view text) {
  // The import reads at most 19 characters, so the value never overflows.
  if (text.empty() || text.size() > kParamValueChars) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Four decimal parts of 0..255 without leading zeros, since the address conversion reads a
// leading zero as octal and fewer parts as a packed number.
bool IsDottedQuad(std::string_view text) {
  int parts = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    if (++parts == 4) return pos == text.size();
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class Checker {
 public:
  explicit Checker(const IniFile& file) : file_(file) {}

  // The value as the import reads it, or nullopt (reported) when the key is absent.
  std::optional<std::string> Value(const std::string& section, const char* key) {
    if (!file_.Find(section, key)) {
      Report(section, key, "missing");
      return std::nullopt;
    }
    return file_.GetString(section, key, "", kParamValueChars);
  }

  void Check(const std::string& section, const Rule& rule) {
    if (rule.kind == Kind::Text) {
      // Any server name loads; only its absence would blank the device's.
      if (!file_.Find(section, rule.key)) Report(section, rule.key, "missing");
      return;
    }
    const std::optional<std::string> value = Value(section, rule.key);
    if (!value) return;
    if (rule.kind == Kind::Address) {
      if (!IsDottedQuad(*value)) Report(section, rule.key, "not an address");
      return;
    }
    CheckNumber(section, rule.key, *value, rule.low, rule.high);
  }

  void CheckNumber(const std::string& section, const char* key, const std::string& value, std::uint32_t low,
                   std::uint32_t high) {
    const std::optional<std::uint64_t> number = Decimal(value);
    if (!number) {
      Report(section, key, "not a number");
    } else if (*number < low || *number > high) {
      Report(section, key, "out of range");
    }
  }

  void CheckPort(int port) {
    const std::string section = "Com" + std::to_string(port) + "Param";
    for (const Rule& rule : kPortRulesBeforeLive) Check(section, rule);
    // A UDP port keeps no connection alive, so 0 is allowed there and not on TCP ports; an
    // unreadable mode loads as a TCP mode, whose range then applies.
    const bool udp = Decimal(file_.GetString(section, "ComNetMode", "", kParamValueChars)) == kUdpMode;
    if (const std::optional<std::string> live = Value(section, "ComNetLive")) {
      CheckNumber(section, "ComNetLive", *live, udp ? 0 : 1, udp ? 255 : 99);
    }
    for (const Rule& rule : kPortRulesAfterLive) Check(section, rule);
  }

  void CheckInit() {
    const std::optional<std::string> init = Value("CommnParam", "init");
    if (init && !EqualsNoCase(*init, "yes")) Report("CommnParam", "init", "not yes");
  }

  std::vector<ParamFileProblem> Problems() && { return std::move(problems_); }

 private:
  void Report(const std::string& section, const char* key, const char* reason) {
    problems_.push_back({section + "/" + key, reason});
  }

  const IniFile& file_;
  std::vector<ParamFileProblem> problems_;
};

}  // namespace

std::vector<ParamFileProblem> CheckParamFile(const IniFile& file, int portCount) {
  Checker checker(file);
  checker.CheckInit();
  checker.Check("BasicParam", Rule{"ResEnable", Kind::Number, 0, 1});
  for (const Rule& rule : kNetRules) checker.Check("NetParam", rule);
  for (int port = 1; port <= portCount; ++port) checker.CheckPort(port);
  return std::move(checker).Problems();
}

std::vector<ParamFileProblem> CheckParamFile(const std::filesystem::path& path, int portCount) {
  return CheckParamFile(IniFile::Load(path), portCount);
}

std::string ProblemText(const ParamFileProblem& problem) { return problem.key + " (" + problem.reason + ")"; }

}  // namespace tavrel
