#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/search_socket.h"

namespace tavrel {

// Empties the search socket on a thread of its own into a queue that the window takes from at
// its own pace. The kernel's buffer for the socket holds a few hundred replies on an ordinary
// system; while the window's thread lists devices and starts their reads, the replies of a large
// network would otherwise overflow it and those devices would never be listed.
class ReplyReceiver {
 public:
  struct Datagram {
    std::vector<std::uint8_t> bytes;  // as long as it came
    std::uint32_t sender = 0;
  };

  // Beyond this many waiting replies (far more than every network a search probes can send)
  // further ones are dropped, so a flood cannot grow the queue without end.
  static constexpr std::size_t kMaxQueued = 1 << 16;

  // `queued` is called on the receiving thread whenever the queue stops being empty.
  ReplyReceiver(std::shared_ptr<SearchSocket> socket, std::function<void()> queued);
  ~ReplyReceiver();  // stops and joins the thread
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;

  // Moves the oldest waiting reply into `out`; false when none waits.
  bool Pop(Datagram& out);
  // Replies dropped because the queue was full.
  std::size_t Dropped() const { return dropped_.load(); }

 private:
  void Run();

  std::shared_ptr<SearchSocket> socket_;
  std::function<void()> queued_;
  std::mutex mutex_;  // queue_
  std::deque<Datagram> queue_;
  std::atomic<std::size_t> dropped_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tavrel
