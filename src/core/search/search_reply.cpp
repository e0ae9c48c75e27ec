#include "search/search_reply.h"

#include <algorithm>

namespace tavrel {

std::optional<SearchReply> DecodeSearchReply(std::span<const std::uint8_t> datagram, std::uint32_t sender) {
  SearchReply reply;
  reply.sender = sender;
  if (DecodeDiscovery(reply.device, datagram) != 0) return std::nullopt;
  return reply;
}

DeviceRecordPtr CreateDeviceRecord(const SearchReply& reply) {
  DeviceRecordPtr record = CreateDeviceRecord(reply.sender);
  ApplyDiscovery(*record, reply.device, true);
  return record;
}

bool SearchCollector::Take(std::span<const std::uint8_t> datagram, std::uint32_t sender) {
  std::optional<SearchReply> reply = DecodeSearchReply(datagram, sender);
  if (!reply) return false;
  const auto byAddress = [](const DeviceRecordPtr& listed, std::uint32_t address) {
    return listed->CurrentIp < address;
  };
  const auto at = std::lower_bound(records_.begin(), records_.end(), sender, byAddress);
  if (at != records_.end() && (*at)->CurrentIp == sender) {
    (*at)->DisplayName = std::move(reply->device.DisplayName);
  } else {
    records_.insert(at, CreateDeviceRecord(*reply));
  }
  return true;
}

bool SearchCollector::Drain(SearchSocket& socket, const ReplySlice& slice) {
  return TakeReplySlice(
      socket, slice, [this](std::span<const std::uint8_t> datagram, std::uint32_t sender) { Take(datagram, sender); });
}

void SearchCollector::CollectUntil(SearchSocket& socket, std::chrono::steady_clock::time_point deadline) {
  if (!socket.IsOpen()) return;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (!socket.WaitReadable(left)) continue;
    // The slice ends at the deadline too, so the loop looks at the clock again by then.
    Drain(socket, {kReplySlice.datagrams, std::min(kReplySlice.time, deadline - std::chrono::steady_clock::now())});
  }
  Drain(socket);
}

}  // namespace tavrel
