#include "search/reply_receiver.h"

#include <chrono>

namespace tavrel {

namespace {
// How often the thread looks at its stop flag while nothing arrives.
constexpr std::chrono::milliseconds kStopCheck{50};
// Replies moved into the queue under one lock: a flood then costs the window's thread a short
// wait at most.
constexpr int kBatch = 256;
}  // namespace

ReplyReceiver::ReplyReceiver(std::shared_ptr<SearchSocket> socket, std::function<void()> queued)
    : socket_(std::move(socket)), queued_(std::move(queued)), thread_([this] { Run(); }) {}

ReplyReceiver::~ReplyReceiver() {
  stop_ = true;
  thread_.join();
}

bool ReplyReceiver::Pop(Datagram& out) {
  const std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void ReplyReceiver::Run() {
  SearchReplyBuffer buffer{};
  std::vector<Datagram> batch;
  while (!stop_) {
    if (!socket_->WaitReadable(kStopCheck)) continue;
    batch.clear();
    bool failed = false;
    while (batch.size() < kBatch) {
      std::uint32_t sender = 0;
      std::size_t length = 0;
      const SearchSocket::Received received = socket_->Receive(buffer, sender, &length);
      if (received == SearchSocket::Received::Reply) {
        batch.push_back(Datagram{
            std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)), sender});
      } else if (received != SearchSocket::Received::Dropped) {
        failed = received == SearchSocket::Received::Failed;
        break;
      }
    }
    if (!batch.empty()) {
      bool wasEmpty = false;
      {
        const std::lock_guard lock(mutex_);
        wasEmpty = queue_.empty();
        for (Datagram& datagram : batch) {
          if (queue_.size() >= kMaxQueued) {
            ++dropped_;
            continue;
          }
          queue_.push_back(std::move(datagram));
        }
      }
      if (wasEmpty && queued_) queued_();
    }
    // A socket that keeps failing must not turn this thread into a busy loop.
    if (failed) std::this_thread::sleep_for(kStopCheck);
  }
}

}  // namespace tavrel
