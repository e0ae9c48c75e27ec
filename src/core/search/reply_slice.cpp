#include "search/reply_slice.h"

namespace tavrel {

bool TakeReplySlice(SearchSocket& socket, const ReplySlice& slice, const ReplyTaker& take) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + slice.time;
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  for (int taken = 0; taken < slice.datagrams; ++taken) {
    // The clock is read between datagrams, so a steady stream cannot stretch the slice.
    if (taken > 0 && Clock::now() >= end) return true;
    switch (socket.Receive(buffer, sender)) {
      case SearchSocket::Received::Reply:
        take(buffer, sender);
        break;
      case SearchSocket::Received::Dropped:
        break;
      case SearchSocket::Received::Nothing:
      case SearchSocket::Received::Failed:
        return false;
    }
  }
  return true;
}

}  // namespace tavrel
