#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/link_transport.h"
#include "protocol/socket_layer.h"

namespace tavrel {

// NOLINTNEXTLINE(readability-identifier-naming): the socket's result name, used as it stands
inline constexpr int TimeoutResult = 7777;
inline constexpr std::uint16_t kDevicePort = 64444;
inline constexpr int kDefaultReceiveTimeout = 800;

// The UDP command socket of one device (or the IP report listener's receiving socket). Used by
// one thread at a time.
class TqSocket {
 public:
  // The socket's mode names, used as they stand.
  static constexpr int ModeTcpClient = 0;  // NOLINT(readability-identifier-naming)
  static constexpr int ModeUdp = 2;        // NOLINT(readability-identifier-naming)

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
  // One datagram by `deadline` (a deadline already passed still takes one that is queued).
  // The buffer is zeroed, then holds the datagram; `length` gets its full length, which exceeds
  // capacity when it was cut. Returns 0, a socket error code (the message-too-long code for a
  // cut datagram, whose first bytes and sender are kept), or TimeoutResult.
  int ReceiveUntil(std::chrono::steady_clock::time_point deadline, std::uint32_t& sender, std::uint8_t* buffer,
                   std::size_t capacity, std::size_t& length);

  std::uint16_t BoundPort() const;
  bool IsOpen() const { return transport_ != nullptr ? transportOpen_ : socket_ != net::kInvalidSocket; }

  // Makes the link use `transport` (which must outlive it) instead of a socket and the steady
  // clock; set before Open. Null, the default, is the real socket and clock.
  void UseTransport(LinkTransport* transport) { transport_ = transport; }
  // The time every deadline of this link is measured against.
  std::chrono::steady_clock::time_point Now() const {
    return transport_ != nullptr ? transport_->Now() : std::chrono::steady_clock::now();
  }

  std::string LastErrorText;
  std::uint16_t BindPort;
  std::uint16_t PeerPort;
  std::uint32_t PeerAddress;
  int Mode = ModeUdp;
  int RetryCount = 3;
  int ReceiveTimeout = kDefaultReceiveTimeout;

  // What the exchange keeps of this link between requests. A status reply carries no sequence
  // number, so replies are told apart only by these: the command codes sent so far (a reply
  // whose byte 1 is another of them is late), and, for a command that succeeded only at a later
  // try, the time until which the device may still answer one of its earlier copies.
  struct OwedReplies {
    std::uint8_t code;
    std::chrono::steady_clock::time_point until;
  };
  std::bitset<256> SentCodes;
  std::vector<OwedReplies> Owed;

 private:
  net::NativeSocket socket_ = net::kInvalidSocket;
  LinkTransport* transport_ = nullptr;
  bool transportOpen_ = false;
};

}  // namespace tavrel
