#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "search/search_socket.h"

namespace tavrel {

// How much of a burst of replies one call takes at most. A device (or anything else) that keeps
// sending would otherwise hold the taker for as long as it sends: past a terminal search's
// deadline, or away from the window's painting and clicks.
struct ReplySlice {
  int datagrams = 0;
  std::chrono::steady_clock::duration time{};
};

// Room for the replies of a whole network answering at once, so an ordinary search's replies
// all fit in one slice, while a flood still leaves the caller its turn every few milliseconds.
inline constexpr ReplySlice kReplySlice{256, std::chrono::milliseconds(4)};

using ReplyTaker = std::function<void(std::span<const std::uint8_t> datagram, std::uint32_t sender)>;

// Hands each waiting datagram (in a 512-byte buffer, zeroed past its end) and its sender to
// `take`, without blocking, until none waits, a receive fails or the slice is spent; datagrams
// too long for the buffer count towards the slice but are not handed on. True when the slice
// ran out, so that more may be waiting.
bool TakeReplySlice(SearchSocket& socket, const ReplySlice& slice, const ReplyTaker& take);

}  // namespace tavrel
