#include "search/search_reply.h"

#include <algorithm>

namespace tavrel {

DeviceRecordPtr DecodeSearchReply(std::span<const std::uint8_t> datagram, std::uint32_t sender) {
  DeviceRecordPtr record = CreateDeviceRecord(sender);
  if (DecodeDiscovery(*record, datagram) != 0) return nullptr;
  return record;
}

bool SearchCollector::Take(std::span<const std::uint8_t> datagram, std::uint32_t sender) {
  DeviceRecordPtr record = DecodeSearchReply(datagram, sender);
  if (!record) return false;
  const auto byAddress = [](const DeviceRecordPtr& listed, std::uint32_t address) {
    return listed->CurrentIp < address;
  };
  const auto at = std::lower_bound(records_.begin(), records_.end(), record->CurrentIp, byAddress);
  if (at != records_.end() && (*at)->CurrentIp == record->CurrentIp) {
    (*at)->DisplayName = record->DisplayName;
  } else {
    records_.insert(at, std::move(record));
  }
  return true;
}

void SearchCollector::Drain(SearchSocket& socket) {
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  while (socket.ReceiveReply(buffer, sender)) Take(buffer, sender);
}

void SearchCollector::CollectUntil(SearchSocket& socket, std::chrono::steady_clock::time_point deadline) {
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  if (!socket.IsOpen()) return;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (socket.WaitReadable(left) && socket.ReceiveReply(buffer, sender)) Take(buffer, sender);
  }
  Drain(socket);
}

}  // namespace tavrel
