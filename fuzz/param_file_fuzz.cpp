// A parameter file imported into a record of up to eight ports (the first byte), then exported
// back into the same file and imported again: the second import must give what the first did.
// Every port section goes through the same code, and each one more makes a run slower (every
// key is looked up from the top of the file), so more ports would find nothing new.
#include <cstdint>
#include <vector>

#include "base/paths.h"
#include "fuzz_support.h"
#include "params/param_file.h"

namespace {

using tavrel::DeviceRecord;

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrel::fuzz::PrivateHome::Path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  const int ports = in.Byte() % 9;
  const auto path = tavrel::ExeDir() / "params.ini";
  tavrel::fuzz::WriteFile(path, in.Rest());

  DeviceRecord first(0x7F000002);
  Size(first, ports);
  FUZZ_CHECK(tavrel::ImportParams(first, path));
  FUZZ_CHECK(tavrel::ExportParams(first, path));
  DeviceRecord second(0x7F000002);
  Size(second, ports);
  FUZZ_CHECK(tavrel::ImportParams(second, path));
  FUZZ_CHECK(Values(first) == Values(second));
  return 0;
}
