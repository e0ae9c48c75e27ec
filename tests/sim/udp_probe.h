#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kxsim::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

constexpr std::uint32_t kLocalHost = 0x7F000001;

// A request frame: FF, code, payload length, payload.
inline Bytes Frame(std::uint8_t code, const Bytes& payload = {}) {
  Bytes frame{0xFF, code, static_cast<std::uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline Bytes TextBytes(const std::string& text, bool zero = true) {
  Bytes bytes(text.begin(), text.end());
  if (zero) bytes.push_back(0);
  return bytes;
}

// A request carrying a text and its closing zero. Built in place: GCC 12 warns falsely about
// Frame's insert when both are inlined into a static initialiser.
inline Bytes TextFrame(std::uint8_t code, const std::string& text) {
  Bytes frame(text.size() + 4, 0);
  frame[0] = 0xFF;
  frame[1] = code;
  frame[2] = static_cast<std::uint8_t>(text.size() + 1);
  std::copy(text.begin(), text.end(), frame.begin() + 3);
  return frame;
}

struct Datagram {
  Bytes bytes;
  std::uint32_t from = 0;
  std::uint16_t fromPort = 0;
};

// A plain UDP socket playing the client (or the IP report server) by hand.
class UdpProbe {
 public:
  explicit UdpProbe(std::uint32_t address = kLocalHost, std::uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    sockaddr_in sa = Address(address, port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      ::close(fd_);
      throw std::runtime_error("bind");
    }
    socklen_t length = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &length);
    port_ = ntohs(sa.sin_port);
  }
  ~UdpProbe() { ::close(fd_); }
  UdpProbe(const UdpProbe&) = delete;
  UdpProbe& operator=(const UdpProbe&) = delete;

  std::uint16_t Port() const { return port_; }

  void Send(std::uint32_t to, const Bytes& bytes, std::uint16_t port = 64444) const {
    sockaddr_in sa = Address(to, port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }

  std::optional<Datagram> Receive(milliseconds timeout = milliseconds(2000)) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(65536);
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    d.from = ntohl(sa.sin_addr.s_addr);
    d.fromPort = ntohs(sa.sin_port);
    return d;
  }

  // One request and its reply; an empty result when none came in time.
  Bytes Ask(std::uint32_t to, const Bytes& request, milliseconds timeout = milliseconds(2000)) const {
    Send(to, request);
    auto reply = Receive(timeout);
    return reply ? reply->bytes : Bytes{};
  }

 private:
  static sockaddr_in Address(std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
};

inline bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout = milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

inline Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

inline Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace kxsim::test
