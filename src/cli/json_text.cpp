#include "cli/json_text.h"

#include <cstdio>

#include "base/ipv4_text.h"

namespace tavrel::cli {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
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
  return "{\"CurrentIp\":" + JsonString(IpToText(address)) + ",\"Failed\":true,\"OperationName\":" +
         JsonString(record.OperationName) + ",\"ResultText\":" + JsonString(record.ResultText) + "}";
}

}  // namespace tavrel::cli
