// Parameter files, in memory. The input is a port count (0 to 2), a record's fields and then a
// parameter file. Two round trips must lose nothing that a file can hold:
// - the file imported, exported back into itself and imported again gives what the first import
//   gave;
// - the record exported (into an empty file, and into the input file) and imported into a fresh
//   record of as many ports gives every number and address back, and the texts (DevName, read
//   from the file since the import keeps the record's name, and every ComNetSerhttp) whenever the
//   file can hold them: one line of text in the device code page, without blanks around it or
//   quotes enclosing it (the profile reader drops those), the server name at most 29 characters.
// Every port section goes through the same code, and each one more makes a run slower (every
// key is looked up from the top of the file), so more than two would find nothing new.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "fuzz_support.h"
#include "params/param_file.h"
#include "protocol/wire.h"

namespace {

using tavrel::DeviceRecord;
using tavrel::IniFile;
using tavrel::fuzz::Input;

constexpr std::size_t kServerNameChars = 29;

std::vector<std::uint64_t> Values(const DeviceRecord& r) {
  std::vector<std::uint64_t> v{r.ResEnable,  r.IpAllocType, r.DevIp,          r.DevIpMask,        r.DevIpGate,
                               r.DnsServer1, r.DnsServer2,  r.ReportServerIp, r.ReportServerPort, r.ReportServerTime};
  for (const tavrel::PortParams& p : r.Ports) {
    v.insert(v.end(), {p.ComBtv, p.ComDataLen, p.ComStop, p.ComCheck, p.ComNetMode, p.ComNetLive, p.ComNetMaxLink,
                       p.ComNetPort, p.ComNetServerType, p.ComNetServerIp, p.ComNetServerPort});
    FUZZ_CHECK(p.ComNetSerhttp.back() == 0);
  }
  return v;
}

void Size(DeviceRecord& r, int ports) {
  r.PortCount = static_cast<std::uint8_t>(ports);
  r.Ports.assign(static_cast<std::size_t>(ports), tavrel::PortParams{});
}

// A fixed-width device text up to its first zero byte.
std::string_view FieldText(const std::uint8_t* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != 0) ++length;
  return {reinterpret_cast<const char*>(field), length};
}

// Whether a profile file can carry the device text unchanged.
bool FileCanHold(std::string_view device, std::size_t maxChars) {
  const std::string utf8 = tavrel::DeviceToUtf8(device);
  if (tavrel::Utf8ToDevice(utf8) != device) return false;
  if (utf8.find_first_of("\r\n") != std::string::npos) return false;
  if (!utf8.empty() && (utf8.front() == ' ' || utf8.front() == '\t' || utf8.back() == ' ' || utf8.back() == '\t')) {
    return false;
  }
  if (utf8.size() >= 2 && (utf8.front() == '"' || utf8.front() == '\'') && utf8.back() == utf8.front()) return false;
  return tavrel::Utf8Length(utf8) <= maxChars;
}

std::string_view ServerName(const tavrel::PortParams& p) {
  return FieldText(p.ComNetSerhttp.data(), tavrel::wire::kServerNameBytes);
}

// The server names that survive a round trip from `from` must be in `to` as they were.
void CheckServerNames(const DeviceRecord& from, const DeviceRecord& to) {
  for (std::size_t i = 0; i < from.Ports.size(); ++i) {
    if (FileCanHold(ServerName(from.Ports[i]), kServerNameChars)) {
      FUZZ_CHECK(ServerName(to.Ports[i]) == ServerName(from.Ports[i]));
    }
  }
}

void Fill(DeviceRecord& r, Input& in, int ports) {
  Size(r, ports);
  const auto u8 = [&in] { return in.Byte(); };
  const auto u16 = [&in] { return static_cast<std::uint16_t>(in.Byte() << 8 | in.Byte()); };
  const auto u32 = [&u16] { return static_cast<std::uint32_t>(u16()) << 16 | u16(); };
  const auto name = in.Bytes(r.DevName.size());
  std::copy(name.begin(), name.end(), r.DevName.begin());
  r.ResEnable = u8();
  r.IpAllocType = u8();
  r.DevIp = u32();
  r.DevIpMask = u32();
  r.DevIpGate = u32();
  r.DnsServer1 = u32();
  r.DnsServer2 = u32();
  r.ReportServerIp = u32();
  r.ReportServerPort = u16();
  r.ReportServerTime = u8();
  for (tavrel::PortParams& p : r.Ports) {
    const auto server = in.Bytes(tavrel::wire::kServerNameBytes);
    std::copy(server.begin(), server.end(), p.ComNetSerhttp.begin());
    p.ComBtv = u8();
    p.ComDataLen = u8();
    p.ComStop = u8();
    p.ComCheck = u8();
    p.ComNetMode = u8();
    p.ComNetLive = u8();
    p.ComNetMaxLink = u8();
    p.ComNetPort = u16();
    p.ComNetServerType = u8();
    p.ComNetServerIp = u32();
    p.ComNetServerPort = u16();
  }
}

// Exports `record` into `file`, reads the bytes back and imports them into a fresh record.
void CheckRecordSurvives(const DeviceRecord& record, IniFile file, int ports) {
  tavrel::ExportParams(record, file);
  const IniFile reread = IniFile::FromBytes(file.ToBytes());
  DeviceRecord imported(0x7F000002);
  Size(imported, ports);
  tavrel::ImportParams(imported, reread);
  FUZZ_CHECK(Values(imported) == Values(record));
  CheckServerNames(record, imported);
  const std::string_view name = FieldText(record.DevName.data(), record.DevName.size());
  if (FileCanHold(name, record.DevName.size())) {
    const std::string stored = reread.GetString("BasicParam", "DevName", "", 4096);
    FUZZ_CHECK(tavrel::Utf8ToDevice(stored) == name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int ports = in.Byte() % 3;
  DeviceRecord record(0x7F000002);
  Fill(record, in, ports);
  const std::string_view bytes = tavrel::fuzz::AsText(in.Rest());

  DeviceRecord first(0x7F000002);
  Size(first, ports);
  IniFile file = IniFile::FromBytes(bytes);
  tavrel::ImportParams(first, file);
  tavrel::ExportParams(first, file);
  DeviceRecord second(0x7F000002);
  Size(second, ports);
  tavrel::ImportParams(second, IniFile::FromBytes(file.ToBytes()));
  FUZZ_CHECK(Values(first) == Values(second));
  CheckServerNames(first, second);

  CheckRecordSurvives(record, IniFile::FromBytes(""), ports);
  CheckRecordSurvives(record, IniFile::FromBytes(bytes), ports);
  return 0;
}
