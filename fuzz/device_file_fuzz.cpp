// kxsim's device files (INI or JSON): the input is the file's text. A file that loads describes
// devices the simulator can serve, one that does not says why and hands back nothing, and the
// permission for other addresses changes only whether addresses outside 127.0.0.0/8 pass.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sim/device_file.h"
#include "sim/wire.h"

namespace {

struct Parsed {
  bool ok = false;
  std::vector<kxsim::DeviceConfig> devices;
  std::string error;
};

bool Same(const kxsim::DeviceConfig& a, const kxsim::DeviceConfig& b) {
  return a.address == b.address && a.settings == b.settings && a.restartMs == b.restartMs &&
         a.firmwareAnyOrder == b.firmwareAnyOrder;
}

bool Same(const std::vector<kxsim::DeviceConfig>& a, const std::vector<kxsim::DeviceConfig>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

Parsed Parse(std::string_view text, bool anyAddress) {
  Parsed p;
  kxsim::DeviceConfig untouched;
  untouched.address = 0x01020304;
  p.devices.push_back(untouched);
  p.ok = kxsim::ParseDeviceText(text, p.devices, p.error, anyAddress);
  if (!p.ok) {
    FUZZ_CHECK(!p.error.empty());
    FUZZ_CHECK(p.devices.size() == 1 && Same(p.devices.front(), untouched));
    return p;
  }
  FUZZ_CHECK(!p.devices.empty());
  for (const kxsim::DeviceConfig& d : p.devices) {
    if (!anyAddress) FUZZ_CHECK(kxsim::wire::IsLoopback(d.address));
    const kxsim::DeviceSettings& s = d.settings;
    FUZZ_CHECK(s.name.size() <= kxsim::wire::kNameSize);
    FUZZ_CHECK(s.version.size() <= kxsim::wire::kVersionSize);
    FUZZ_CHECK(s.password.size() <= kxsim::wire::kPasswordSize);
    FUZZ_CHECK(s.portCount <= kxsim::wire::kMaxPorts);
    FUZZ_CHECK(s.extKind <= 3);
    FUZZ_CHECK(s.extGroups.size() <= kxsim::wire::kMaxExtGroups);
    FUZZ_CHECK(d.restartMs >= 0 && d.restartMs <= 600000);
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tavrel::fuzz::AsText({data, size});
  const Parsed loopback = Parse(text, false);
  const Parsed any = Parse(text, true);
  if (loopback.ok) {
    FUZZ_CHECK(any.ok && Same(any.devices, loopback.devices));
  } else if (any.ok) {
    bool outside = false;
    for (const kxsim::DeviceConfig& d : any.devices) outside = outside || !kxsim::wire::IsLoopback(d.address);
    FUZZ_CHECK(outside);
  }
  return 0;
}
