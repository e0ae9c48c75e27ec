/*
 * Flattens a device record into one byte vector, so that a snapshot taken before a command can be
 * compared with one taken after it. Scalars are written at fixed widths and in a fixed order,
 * arrays are copied whole, and the port and group lists follow their sizes. A field not written
 * here can change without the comparison noticing.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/device_record.h"

namespace tavrel::fuzz {

// Every field a reply decoder or a read command may write, as comparable bytes, so a command
// that failed can be shown to have left the record as it was.
inline std::vector<std::uint8_t> RecordFields(const DeviceRecord& r) {
  std::vector<std::uint8_t> out;
  // Low byte first, and bits above the given width are dropped: 0x1234 in 2 bytes becomes 34 12.
  // The width must not exceed 8, or the shift would pass the 64-bit value.
  const auto put = [&out](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  out.insert(out.end(), r.DevMac.begin(), r.DevMac.end());
  put(r.PortCount, 1);
  put(r.ExtKind, 1);
  out.insert(out.end(), r.DevName.begin(), r.DevName.end());
  out.insert(out.end(), r.DevVersion.begin(), r.DevVersion.end());
  out.insert(out.end(), r.DisplayName.begin(), r.DisplayName.end());
  put(r.DisplayName.size(), 4);
  put(r.ResEnable, 1);
  put(r.IpAllocType, 1);
  put(r.CurrentIp, 4);
  put(r.DevIp, 4);
  put(r.DevIpMask, 4);
  put(r.DevIpGate, 4);
  put(r.ReportServerIp, 4);
  put(r.ReportServerPort, 2);
  put(r.ReportServerTime, 1);
  put(static_cast<std::uint64_t>(r.IpMismatch), 4);
  put(static_cast<std::uint64_t>(r.IpChanged), 4);
  put(static_cast<std::uint64_t>(r.Unlocked.load()), 4);
  put(r.DnsServer1, 4);
  put(r.DnsServer2, 4);
  // The real list size, kept apart from PortCount above, so a change to either one shows.
  put(r.Ports.size(), 4);
  for (const PortParams& p : r.Ports) {
    put(p.ComBtv, 1);
    put(p.ComDataLen, 1);
    put(p.ComStop, 1);
    put(p.ComCheck, 1);
    put(p.ComNetMode, 1);
    put(p.ComNetLive, 1);
    put(p.ComNetPort, 2);
    put(p.ComNetServerIp, 4);
    put(p.ComNetServerPort, 2);
    put(p.ComNetServerType, 1);
    out.insert(out.end(), p.ComNetSerhttp.begin(), p.ComNetSerhttp.end());
    put(p.ComNetMaxLink, 1);
  }
  // Each group adds 13 bytes after this size.
  put(r.ExtGroups.size(), 4);
  for (const auto& g : r.ExtGroups) {
    put(g.Used, 4);
    put(g.WorkType, 1);
    put(g.LocalPort, 2);
    put(g.RemoteIp, 4);
    put(g.RemotePort, 2);
  }
  return out;
}

}  // namespace tavrel::fuzz
