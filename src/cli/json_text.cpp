#include "cli/json_text.h"

#include <cstdio>

#include "base/ipv4_text.h"

namespace tavrel::cli {
namespace {

void AppendEscape(std::string& out, unsigned code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
  out += escaped;
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // The C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8) drive terminals as C0 ones do.
    if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < utf8.size() &&
        static_cast<unsigned char>(utf8[i + 1]) >= 0x80 && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      AppendEscape(out, static_cast<unsigned char>(utf8[++i]));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          AppendEscape(out, static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string DeviceJson(const DeviceRecord& record) {
  return "{\"CurrentIp\":" + JsonString(IpToText(record.CurrentIp)) +
         ",\"DisplayName\":" + JsonString(record.DisplayName) + ",\"DevName\":" + JsonString(record.NameText()) +
         ",\"DevMac\":" + JsonString(record.MacText()) + ",\"DevVersion\":" + JsonString(record.VersionText()) +
         ",\"PortCount\":" + std::to_string(record.PortCount) + ",\"ExtKind\":" + std::to_string(record.ExtKind) + "}";
}

std::string FailureJson(std::uint32_t address, const DeviceRecord& record) {
  return "{\"CurrentIp\":" + JsonString(IpToText(address)) +
         ",\"Failed\":true,\"OperationName\":" + JsonString(record.OperationName) +
         ",\"ResultText\":" + JsonString(record.ResultText) + "}";
}

}  // namespace tavrel::cli
