#include "params/param_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "protocol/wire.h"

namespace tavrel {
namespace {

constexpr std::size_t kValueChars = kParamValueChars;
constexpr std::size_t kServerNameChars = 29;

std::string PortSection(std::size_t index) { return "Com" + std::to_string(index + 1) + "Param"; }

std::size_t PortsInRecord(const DeviceRecord& record) {
  return std::min<std::size_t>(record.PortCount, record.Ports.size());
}

// A device text that holds a line break would otherwise start a line of its own in the file,
// which a later import would read as a section or key.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Blanks, an optional sign, then decimal digits; anything else ends the number and no digits
// give 0. Out-of-range values stop at the int limits, as the classic conversion does.
std::int64_t ParseSigned(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = std::min(value * 10 + (text[pos] - '0'), kLimit);
  }
  if (negative) return std::max(-value, std::int64_t{std::numeric_limits<int>::min()});
  return std::min(value, std::int64_t{std::numeric_limits<int>::max()});
}

// The first `bytes` device bytes of the text, cut at a character boundary so the device never
// holds half a double-byte character.
std::string DevicePrefix(const std::string& utf8, std::size_t bytes) {
  for (std::size_t chars = Utf8Length(utf8);; --chars) {
    std::string device = Utf8ToDevice(Utf8Prefix(utf8, chars));
    if (device.size() <= bytes || chars == 0) return device.substr(0, bytes);
  }
}

class Reader {
 public:
  explicit Reader(const IniFile& file) : file_(file) {}

  std::string Text(std::string_view section, std::string_view key, std::size_t maxChars) const {
    return file_.GetString(section, key, "", maxChars);
  }
  template <typename Field>
  void Number(std::string_view section, std::string_view key, Field& field) const {
    field = static_cast<Field>(ParseSigned(Text(section, key, kValueChars)));
  }
  void Address(std::string_view section, std::string_view key, std::uint32_t& field) const {
    field = TextToIp(Text(section, key, kValueChars));
  }

 private:
  const IniFile& file_;
};

}  // namespace

bool ExportParams(const DeviceRecord& record, const std::filesystem::path& path, ExportError* error) {
  const auto fail = [error](ExportError why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (error != nullptr) *error = ExportError::None;
  IniFile file = IniFile::Load(path);
  std::error_code ec;
  if (!file.Existed() && std::filesystem::exists(path, ec)) {
    if (!std::filesystem::is_regular_file(path, ec)) return fail(ExportError::CannotWrite);
    const auto size = std::filesystem::file_size(path, ec);
    return fail(!ec && size > kMaxProfileBytes ? ExportError::ExistingTooBig : ExportError::ExistingUnreadable);
  }
  ExportParams(record, file);
  return file.Save(path) ? true : fail(ExportError::CannotWrite);
}

void ExportParams(const DeviceRecord& record, IniFile& file) {
  const auto number = [](unsigned value) { return std::to_string(value); };
  file.Set("CommnParam", "init", "yes");
  file.Set("BasicParam", "DevName", OneLine(record.NameText()));
  file.Set("BasicParam", "ResEnable", number(record.ResEnable));
  file.Set("NetParam", "IpAllocType", number(record.IpAllocType));
  file.Set("NetParam", "DevIp", IpToText(record.DevIp));
  file.Set("NetParam", "DevIpMask", IpToText(record.DevIpMask));
  file.Set("NetParam", "DevIpGate", IpToText(record.DevIpGate));
  file.Set("NetParam", "DnsServer1", IpToText(record.DnsServer1));
  file.Set("NetParam", "DnsServer2", IpToText(record.DnsServer2));
  file.Set("NetParam", "ReportServerIp", IpToText(record.ReportServerIp));
  file.Set("NetParam", "ReportServerPort", number(record.ReportServerPort));
  file.Set("NetParam", "ReportServerTime", number(record.ReportServerTime));
  for (std::size_t i = 0; i < PortsInRecord(record); ++i) {
    const PortParams& p = record.Ports[i];
    const std::string section = PortSection(i);
    file.Set(section, "ComBtv", number(p.ComBtv));
    file.Set(section, "ComDataLen", number(p.ComDataLen));
    file.Set(section, "ComStop", number(p.ComStop));
    file.Set(section, "ComCheck", number(p.ComCheck));
    file.Set(section, "ComNetMode", number(p.ComNetMode));
    file.Set(section, "ComNetLive", number(p.ComNetLive));
    file.Set(section, "ComNetMaxLink", number(p.ComNetMaxLink));
    file.Set(section, "ComNetPort", number(p.ComNetPort));
    file.Set(section, "ComNetServerType", number(p.ComNetServerType));
    file.Set(section, "ComNetSerhttp", OneLine(DeviceFieldToUtf8(p.ComNetSerhttp.data(), wire::kServerNameBytes)));
    file.Set(section, "ComNetServerIp", IpToText(p.ComNetServerIp));
    file.Set(section, "ComNetServerPort", number(p.ComNetServerPort));
  }
}

bool ImportParams(DeviceRecord& record, const std::filesystem::path& path) {
  const IniFile file = IniFile::Load(path);
  if (!file.Existed()) return false;
  ImportParams(record, file);
  return true;
}

void ImportParams(DeviceRecord& record, const IniFile& file) {
  const Reader in(file);
  in.Number("BasicParam", "ResEnable", record.ResEnable);
  in.Number("NetParam", "IpAllocType", record.IpAllocType);
  in.Address("NetParam", "DevIp", record.DevIp);
  in.Address("NetParam", "DevIpMask", record.DevIpMask);
  in.Address("NetParam", "DevIpGate", record.DevIpGate);
  in.Address("NetParam", "DnsServer1", record.DnsServer1);
  in.Address("NetParam", "DnsServer2", record.DnsServer2);
  in.Address("NetParam", "ReportServerIp", record.ReportServerIp);
  in.Number("NetParam", "ReportServerPort", record.ReportServerPort);
  in.Number("NetParam", "ReportServerTime", record.ReportServerTime);
  for (std::size_t i = 0; i < PortsInRecord(record); ++i) {
    PortParams& p = record.Ports[i];
    const std::string section = PortSection(i);
    in.Number(section, "ComBtv", p.ComBtv);
    in.Number(section, "ComDataLen", p.ComDataLen);
    in.Number(section, "ComStop", p.ComStop);
    in.Number(section, "ComCheck", p.ComCheck);
    in.Number(section, "ComNetMode", p.ComNetMode);
    in.Number(section, "ComNetLive", p.ComNetLive);
    in.Number(section, "ComNetMaxLink", p.ComNetMaxLink);
    in.Number(section, "ComNetPort", p.ComNetPort);
    in.Number(section, "ComNetServerType", p.ComNetServerType);
    const std::string name = DevicePrefix(in.Text(section, "ComNetSerhttp", kServerNameChars), wire::kServerNameBytes);
    p.ComNetSerhttp.fill(0);
    std::copy(name.begin(), name.end(), p.ComNetSerhttp.begin());
    in.Address(section, "ComNetServerIp", p.ComNetServerIp);
    in.Number(section, "ComNetServerPort", p.ComNetServerPort);
  }
}

std::vector<std::pair<std::string, std::string>> ImportedValues(const DeviceRecord& record) {
  std::vector<std::pair<std::string, std::string>> values;
  const auto add = [&values](const std::string& section, const char* key, std::string text) {
    values.emplace_back(section + "/" + key, std::move(text));
  };
  const auto number = [](unsigned value) { return std::to_string(value); };
  add("BasicParam", "ResEnable", number(record.ResEnable));
  add("NetParam", "IpAllocType", number(record.IpAllocType));
  add("NetParam", "DevIp", IpToText(record.DevIp));
  add("NetParam", "DevIpMask", IpToText(record.DevIpMask));
  add("NetParam", "DevIpGate", IpToText(record.DevIpGate));
  add("NetParam", "DnsServer1", IpToText(record.DnsServer1));
  add("NetParam", "DnsServer2", IpToText(record.DnsServer2));
  add("NetParam", "ReportServerIp", IpToText(record.ReportServerIp));
  add("NetParam", "ReportServerPort", number(record.ReportServerPort));
  add("NetParam", "ReportServerTime", number(record.ReportServerTime));
  for (std::size_t i = 0; i < PortsInRecord(record); ++i) {
    const PortParams& p = record.Ports[i];
    const std::string section = PortSection(i);
    add(section, "ComBtv", number(p.ComBtv));
    add(section, "ComDataLen", number(p.ComDataLen));
    add(section, "ComStop", number(p.ComStop));
    add(section, "ComCheck", number(p.ComCheck));
    add(section, "ComNetMode", number(p.ComNetMode));
    add(section, "ComNetLive", number(p.ComNetLive));
    add(section, "ComNetMaxLink", number(p.ComNetMaxLink));
    add(section, "ComNetPort", number(p.ComNetPort));
    add(section, "ComNetServerType", number(p.ComNetServerType));
    add(section, "ComNetSerhttp", DeviceFieldToUtf8(p.ComNetSerhttp.data(), wire::kServerNameBytes));
    add(section, "ComNetServerIp", IpToText(p.ComNetServerIp));
    add(section, "ComNetServerPort", number(p.ComNetServerPort));
  }
  return values;
}

}  // namespace tavrel
