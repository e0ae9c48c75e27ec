#include "tools/report_port.h"

#include "base/ini_file.h"
#include "base/paths.h"

namespace tavrel {
namespace {

constexpr std::size_t kPortTextChars = 19;

}  // namespace

std::string ReportPortText() {
  return ProfileReadString(SettingsPath(), "ipReport", "port", std::to_string(kDefaultReportPort), kPortTextChars);
}

std::uint16_t ReportPortFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Only the low 16 bits survive, so the digits are accumulated modulo 2^16 and never overflow.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10 + static_cast<std::uint32_t>(text[i] - '0')) & 0xFFFFu;
  }
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t LoadReportPort() { return ReportPortFromText(ReportPortText()); }

bool SaveReportPort(std::uint16_t port) {
  CreateSettingsFolder();
  return ProfileWriteString(SettingsPath(), "ipReport", "port", std::to_string(port));
}

}  // namespace tavrel
