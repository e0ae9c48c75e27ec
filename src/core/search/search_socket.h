#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "protocol/socket_layer.h"

namespace tavrel {

inline constexpr std::size_t kSearchReplyCapacity = 512;
using SearchReplyBuffer = std::array<std::uint8_t, kSearchReplyCapacity>;

// The socket every search probe leaves from and every reply arrives on: IPv4 UDP, any free
// port, all interfaces. It lives as long as the window, so replies that come late are still
// taken. One thread may send while another receives.
class SearchSocket {
 public:
  SearchSocket();
  virtual ~SearchSocket();
  SearchSocket(const SearchSocket&) = delete;
  SearchSocket& operator=(const SearchSocket&) = delete;

  bool IsOpen() const { return socket_ != net::kInvalidSocket; }
  // Why the socket could not be opened (language text); empty when it is open.
  const std::string& LastErrorText() const { return lastErrorText_; }

  // Sends the search request to address:64444 (host order); 0 or the socket error code.
  // Virtual so that a test can watch the probing order without a network.
  virtual int SendProbe(std::uint32_t address);

  enum class Received {
    Reply,    // a datagram is in the buffer
    Dropped,  // one longer than the buffer was taken off the socket and thrown away
    Nothing,  // none is waiting
    Failed,   // any other receive error
  };

  // Takes one waiting datagram, without blocking, into `buffer` (zeroed first) and its sender
  // (host order). A datagram longer than the buffer, which Winsock reports as an error, is
  // dropped on both platforms, so both list the same devices. `received`, when given, gets the
  // datagram's length.
  Received Receive(SearchReplyBuffer& buffer, std::uint32_t& sender, std::size_t* received = nullptr);
  // Receive, reduced to whether a datagram is in the buffer.
  bool ReceiveReply(SearchReplyBuffer& buffer, std::uint32_t& sender) {
    return Receive(buffer, sender) == Received::Reply;
  }

  // Blocks until a datagram waits or `timeout` has passed; true when one waits.
  bool WaitReadable(std::chrono::milliseconds timeout) const;

  // For an event loop's read notifier.
  net::NativeSocket NativeHandle() const { return socket_; }
  std::uint16_t LocalPort() const;

 private:
  net::NativeSocket socket_ = net::kInvalidSocket;
  std::string lastErrorText_;
};

}  // namespace tavrel
