// The search replies as the terminal's collector takes them: a run of datagrams from loopback
// senders. Each datagram is a sender byte, a length byte and that many bytes. Records are made
// with their command socket open, as in a search; nothing is ever sent.
#include <cstdint>
#include <set>

#include "base/paths.h"
#include "fuzz_support.h"
#include "search/search_reply.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto home = tavrel::fuzz::PrivateHome::Path();
  // An alias and a prefix of its own, so the accepted and the refused paths are both reached.
  const std::string_view remarks = "[remark]\r\ndevPre=KX\r\nKX-1=Pump room\r\n";
  tavrel::fuzz::WriteFile(home / "device.dll",
                          std::span(reinterpret_cast<const std::uint8_t*>(remarks.data()), remarks.size()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  tavrel::SearchCollector collector;
  std::set<std::uint32_t> accepted;
  for (int datagrams = 0; !in.Empty() && datagrams < 64; ++datagrams) {
    const std::uint32_t sender = 0x7F000000u | in.Byte();
    const auto datagram = in.Bytes(in.Byte());
    const std::size_t before = collector.Records().size();
    const bool taken = collector.Take(datagram, sender);
    // A refused reply leaves the list as it was; an accepted one lists its sender once.
    if (taken) {
      accepted.insert(sender);
      FUZZ_CHECK(collector.Records().size() == accepted.size());
    } else {
      FUZZ_CHECK(collector.Records().size() == before);
    }
  }
  const auto& records = collector.Records();
  FUZZ_CHECK(records.size() == accepted.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    FUZZ_CHECK(records[i] != nullptr && records[i]->Link != nullptr);
    FUZZ_CHECK(accepted.count(records[i]->CurrentIp) == 1);
    if (i > 0) FUZZ_CHECK(records[i - 1]->CurrentIp < records[i]->CurrentIp);
  }
  return 0;
}
