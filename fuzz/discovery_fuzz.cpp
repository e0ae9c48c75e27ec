// DecodeDiscovery, which every search reply and IP report goes through, together with the
// device.dll it consults: input is one length byte, that many reply bytes, then device.dll.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/paths.h"
#include "fuzz_support.h"
#include "protocol/device_record.h"

namespace {

constexpr std::size_t kLayoutBytes = 26;
constexpr std::size_t kAliasChars = 100;

struct Decoded {
  int result = 0;
  std::string state;
};

Decoded Decode(std::span<const std::uint8_t> reply) {
  tavrel::DeviceRecord r(0x7F000002);
  r.DisplayName = "before";
  Decoded d;
  d.result = tavrel::DecodeDiscovery(r, reply);
  FUZZ_CHECK(d.result == 0 || d.result == 1);
  FUZZ_CHECK(r.PortCount <= tavrel::kMaxPorts);
  FUZZ_CHECK(r.Ports.size() == r.PortCount);
  FUZZ_CHECK(r.ExtKind <= 3);
  if (d.result == 0) {
    FUZZ_CHECK(!r.DisplayName.empty() || r.NameText().empty());
    FUZZ_CHECK(r.DisplayName == r.NameText() || tavrel::Utf8Length(r.DisplayName) <= kAliasChars);
  } else {
    FUZZ_CHECK(r.DisplayName == "before");
  }
  d.state = r.MacText() + "|" + std::to_string(r.PortCount) + "|" + std::to_string(r.ExtKind) + "|" + r.NameText() +
            "|" + r.DisplayName + "|" + r.VersionText();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavrel::fuzz::PrivateHome::Path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  const std::size_t length = in.Byte() % 41;
  const auto reply = in.Bytes(length);
  const auto remarks = in.Rest();
  const auto remarkFile = tavrel::ExeDir() / "device.dll";
  if (remarks.empty()) {
    std::error_code ec;
    std::filesystem::remove(remarkFile, ec);
  } else {
    tavrel::fuzz::WriteFile(remarkFile, remarks);
  }

  const Decoded exact = Decode(reply);
  // Bytes past a short datagram read as zero: the padded layout must decode the same.
  std::array<std::uint8_t, kLayoutBytes> padded{};
  std::copy_n(reply.begin(), std::min(reply.size(), padded.size()), padded.begin());
  const Decoded again = Decode(padded);
  FUZZ_CHECK(again.result == exact.result);
  FUZZ_CHECK(again.state == exact.state);
  return 0;
}
