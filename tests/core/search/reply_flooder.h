#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <thread>

namespace tavrel::test {

// A "device" at 127.0.0.x, port 64444, that answers the first search request it gets with a
// flood: 26-byte search replies sent as fast as the loopback takes them, for `length`, after
// which it falls silent by itself. Hosts 100 to 240 keep it apart from the addresses tests give
// their records; a host another test's flooder holds is skipped.
class ReplyFlooder {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReplyFlooder(std::chrono::milliseconds length, std::string_view name = "KX-FLOOD") {
    reply_ = {0xFF, 0x79, 0x17, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x01};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 10), reply_.begin() + 10);
    std::copy_n("V1.0", 4, reply_.begin() + 20);
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::uint32_t> host(100, 240);
    for (int attempt = 0; attempt < 64 && socket_ < 0; ++attempt) {
      const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (s < 0) break;
      const std::uint32_t address = 0x7F000000u | host(random);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_port = htons(kDevicePort);
      local.sin_addr.s_addr = htonl(address);
      if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
        socket_ = s;
        address_ = address;
      } else {
        ::close(s);
      }
    }
    if (socket_ >= 0) thread_ = std::thread([this, length] { Run(length); });
  }

  ~ReplyFlooder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }

  ReplyFlooder(const ReplyFlooder&) = delete;
  ReplyFlooder& operator=(const ReplyFlooder&) = delete;

  bool IsOpen() const { return socket_ >= 0; }
  std::uint32_t Address() const { return address_; }  // host order
  bool Started() const { return started_; }
  bool Ended() const { return ended_; }
  long Sent() const { return sent_; }
  Clock::time_point StartedAt() const { return Clock::time_point(Clock::duration(startedAt_.load())); }
  // Waits until the flood has ended; false when it has not within `timeout`.
  bool WaitForEnd(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (!ended_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ended_;
  }

 private:
  static constexpr std::uint16_t kDevicePort = 64444;
  static constexpr std::array<std::uint8_t, 10> kSearchRequest{0xFF, 0x79, 0x07, 's', 'e', 'a', 'r', 'c', 'h', 0x00};

  void Run(std::chrono::milliseconds length) {
    sockaddr_in prober{};
    for (;;) {
      if (stop_) return;
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      std::array<std::uint8_t, 64> request{};
      socklen_t size = sizeof prober;
      const ssize_t n =
          ::recvfrom(socket_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&prober), &size);
      if (n == static_cast<ssize_t>(kSearchRequest.size()) &&
          std::equal(kSearchRequest.begin(), kSearchRequest.end(), request.begin())) {
        break;
      }
    }
    startedAt_ = Clock::now().time_since_epoch().count();
    started_ = true;
    const auto end = Clock::now() + length;
    while (!stop_ && Clock::now() < end) {
      for (int i = 0; i < 64; ++i) {
        if (::sendto(socket_, reply_.data(), reply_.size(), 0, reinterpret_cast<const sockaddr*>(&prober),
                     sizeof prober) > 0) {
          ++sent_;
        }
      }
    }
    ended_ = true;
  }

  std::array<std::uint8_t, 26> reply_{};
  int socket_ = -1;
  std::uint32_t address_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};
  std::atomic<long> sent_{0};
  std::atomic<Clock::rep> startedAt_{0};
  std::thread thread_;
};

}  // namespace tavrel::test
