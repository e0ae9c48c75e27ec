#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/device_record.h"
#include "search/reply_slice.h"
#include "search/search_socket.h"

namespace tavrel {

// One accepted search reply and its sender (host order).
struct SearchReply {
  std::uint32_t sender = 0;
  DiscoveredDevice device;
};

// Decodes a search reply without making a record, or nothing when the device name lacks the
// accepted prefix. Bytes 0 to 2 are not looked at: any datagram that reaches the search socket
// is offered. A search reaches each device up to three times, so the caller looks the sender up
// first and makes a record (with its socket) only for an address not yet listed.
std::optional<SearchReply> DecodeSearchReply(std::span<const std::uint8_t> datagram, std::uint32_t sender);

// A record for the reply's sender, filled from the reply, with its Link opened.
DeviceRecordPtr CreateDeviceRecord(const SearchReply& reply);

// Gathers the replies of a search without a window, for the terminal: one record per address,
// the first reply's, with later replies from that address only renewing its DisplayName, as the
// window's list does.
class SearchCollector {
 public:
  // Returns true when the datagram was accepted (new address or refreshed name).
  bool Take(std::span<const std::uint8_t> datagram, std::uint32_t sender);
  // Takes the datagrams already waiting, without blocking, at most one slice of them; true when
  // the slice ran out, so that more may be waiting.
  bool Drain(SearchSocket& socket, const ReplySlice& slice = kReplySlice);
  // Takes datagrams as they arrive until `deadline`, then one slice of those still waiting: a
  // sender that never pauses holds it no longer than that.
  void CollectUntil(SearchSocket& socket, std::chrono::steady_clock::time_point deadline);

  // The records by CurrentIp, ascending as unsigned numbers.
  const std::vector<DeviceRecordPtr>& Records() const { return records_; }

 private:
  std::vector<DeviceRecordPtr> records_;  // kept sorted
};

}  // namespace tavrel
