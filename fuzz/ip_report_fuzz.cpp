// IP reports as the listener's thread takes them, into the report table: a run of datagrams,
// each a sender byte, a length byte and that many bytes (the listener reads at most 28).
#include <cstdint>
#include <map>
#include <vector>

#include "base/paths.h"
#include "fuzz_support.h"
#include "tools/ip_report_listener.h"
#include "tools/ip_report_table.h"

// Runs once before the first input. PrivateHome::Path() must come first: its first call sets
// TAVREL_HOME and runs InitPaths(), so device.dll lands in the private folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto home = tavrel::fuzz::PrivateHome::Path();
  const std::string_view remarks = "[remark]\r\nKX-1=Pump room\r\n";
  tavrel::fuzz::WriteFile(home / "device.dll",
                          std::span(reinterpret_cast<const std::uint8_t*>(remarks.data()), remarks.size()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrel::fuzz::Input in(data, size);
  tavrel::IpReportTable table;
  std::map<std::uint32_t, int> counts;
  std::vector<std::uint32_t> order;
  for (int datagrams = 0; !in.Empty() && datagrams < 64; ++datagrams) {
    const std::uint32_t sender = 0x0A000000u | in.Byte();
    // With a capacity of 28 the length byte is taken modulo 29, so 30 asks for 1 byte; near the
    // end of the input fewer may come back.
    const auto datagram = in.Bytes(in.Byte() % (tavrel::kIpReportCapacity + 1));
    // The listener's receive buffer: zero after the datagram.
    std::array<std::uint8_t, tavrel::kIpReportCapacity> buffer{};
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    // Zero padding must not turn a datagram of under 3 bytes into a report; from 3 bytes on, both
    // forms must get the same answer.
    FUZZ_CHECK(tavrel::IsIpReport(datagram) == (datagram.size() >= 3 && tavrel::IsIpReport(buffer)));
    if (!tavrel::IsIpReport(buffer)) continue;
    const tavrel::DeviceRecordPtr record = tavrel::DecodeIpReport(sender, buffer);
    // Decoding the bare datagram must give the same texts and MAC as the padded buffer, so absent
    // bytes count as zeros.
    const tavrel::DeviceRecordPtr fromDatagram = tavrel::DecodeIpReport(sender, datagram);
    FUZZ_CHECK(record && fromDatagram && !record->Link);
    FUZZ_CHECK(record->CurrentIp == sender);
    FUZZ_CHECK(record->DisplayName == fromDatagram->DisplayName);
    FUZZ_CHECK(record->DevVersion == fromDatagram->DevVersion && record->DevMac == fromDatagram->DevMac);
    FUZZ_CHECK(record->Ports.size() == record->PortCount);
    const auto counted = table.Add(record);
    // Senders 5, 9, 5 leave order as 5, 9 with counts 2 and 1, and isNew must be true, true,
    // false.
    if (counts[sender]++ == 0) order.push_back(sender);
    FUZZ_CHECK(counted.isNew == (counts[sender] == 1));
  }
  const auto& rows = table.Rows();
  // One row per sender, in order of first arrival: a repeat raises the count and does not move the
  // row.
  FUZZ_CHECK(rows.size() == order.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(rows[i].record->CurrentIp == order[i]);
    FUZZ_CHECK(rows[i].count == counts[order[i]]);
  }
  return 0;
}
