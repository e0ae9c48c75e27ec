#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/socket_layer.h"

namespace tavrel {

inline constexpr int TimeoutResult = 7777;
inline constexpr std::uint16_t kDevicePort = 64444;
inline constexpr int kDefaultReceiveTimeout = 800;

// The UDP command socket of one device (or the IP report listener's receiving socket). Used by
// one thread at a time.
class TqSocket {
 public:
  static constexpr int ModeTcpClient = 0;
  static constexpr int ModeUdp = 2;

  TqSocket(std::uint16_t bindPort, std::uint16_t peerPort, std::uint32_t peerAddress);
  ~TqSocket();
  TqSocket(const TqSocket&) = delete;
  TqSocket& operator=(const TqSocket&) = delete;

  // Creates and binds the socket, closing any earlier one. On failure LastErrorText tells why.
  bool Open();
  // Sends one datagram to PeerAddress:PeerPort; 0 or the socket error code.
  int SendRequest(const std::uint8_t* data, std::size_t length);
  // Waits up to ReceiveTimeout for one datagram from any sender. The buffer is zeroed, then
  // holds the datagram. Returns 0, a socket error code (the message-too-long code for a
  // datagram longer than capacity), or TimeoutResult.
  int Receive(std::uint32_t& sender, std::uint8_t* buffer, std::size_t capacity);
  // The same, but a datagram from any address other than `expected` is dropped and the wait
  // goes on to the same deadline.
  int ReceiveFrom(std::uint32_t expected, std::uint8_t* buffer, std::size_t capacity);

  std::uint16_t BoundPort() const;
  bool IsOpen() const { return socket_ != net::kInvalidSocket; }

  std::string LastErrorText;
  std::uint16_t BindPort;
  std::uint16_t PeerPort;
  std::uint32_t PeerAddress;
  int Mode = ModeUdp;
  int RetryCount = 3;
  int ReceiveTimeout = kDefaultReceiveTimeout;

 private:
  int ReceiveUntil(std::chrono::steady_clock::time_point deadline, std::optional<std::uint32_t> expected,
                   std::uint32_t& sender, std::uint8_t* buffer, std::size_t capacity);

  net::NativeSocket socket_ = net::kInvalidSocket;
};

}  // namespace tavrel
