#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/socket_layer.h"

namespace tavrel {

// The socket calls and the clock of a TqSocket, for a link that must run without a network:
// a link given none uses the system's UDP socket and steady_clock, as every product path and
// test does; the exchange's fuzz target gives one that plays a device on a virtual clock.
class LinkTransport {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~LinkTransport() = default;

  virtual Clock::time_point Now() = 0;
  // 0 when the link is open, else 1 (the socket could not be made) or 2 (nor bound).
  virtual int Open(std::uint16_t bindPort) = 0;
  // Sends one datagram; 0 or a socket error code.
  virtual int Send(std::uint32_t address, std::uint16_t port, std::span<const std::uint8_t> datagram) = 0;
  // Waits until a datagram can be read or `deadline` has come.
  virtual net::WaitResult WaitReadable(Clock::time_point deadline) = 0;
  // As net::ReadDatagram: one datagram into `buffer`, `length` its full length.
  virtual int Read(std::span<std::uint8_t> buffer, std::size_t& length, std::uint32_t& sender, bool& wouldBlock) = 0;
};

}  // namespace tavrel
