#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Every socket call of the simulator lives behind these functions, so that only this file
// changes for another platform. Addresses and ports are in host order.
namespace kxsim::net {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// A non-blocking UDP socket bound to address:port; kNoSocket with the reason in `error`.
SocketHandle OpenUdp(std::uint32_t address, std::uint16_t port, std::string& error);
void CloseUdp(SocketHandle socket);

// The port a socket is bound to, 0 when unknown.
std::uint16_t BoundPort(SocketHandle socket);

// Sends one datagram; false when the system refused it.
bool SendTo(SocketHandle socket, std::uint32_t address, std::uint16_t port, std::span<const std::uint8_t> data);

// Takes one waiting datagram into `buffer`; false when none is waiting.
bool ReceiveFrom(SocketHandle socket, std::vector<std::uint8_t>& buffer, std::uint32_t& address, std::uint16_t& port);

// Waits until one of `sockets` is readable or `timeout` passes; `readable[i]` tells which.
void WaitReadable(const std::vector<SocketHandle>& sockets, std::chrono::milliseconds timeout,
                  std::vector<bool>& readable);

// Wakes a waiting WaitReadable from another thread: a loopback socket that sends to itself.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  SocketHandle Handle() const { return socket_; }
  void Wake();
  void Drain();

 private:
  SocketHandle socket_ = kNoSocket;
  std::uint16_t port_ = 0;
};

// One network interface as this process's network namespace shows it.
struct NetInterface {
  std::string name;
  bool loopback = false;
  bool veth = false;  // one end of a virtual Ethernet pair
};

// What tells a network namespace of this process's own from the machine's real network.
struct NamespaceView {
  std::string ownNamespace;    // link target of /proc/self/ns/net, empty when unreadable
  std::string firstNamespace;  // the same for process 1, empty when unreadable
  std::vector<NetInterface> interfaces;
  std::string routes;  // the text of /proc/net/route
};

NamespaceView ReadNamespaceView();

// Empty when `view` is of a network namespace apart from process 1's or, when that cannot be
// told, of one with only loopback and veth interfaces and no default route; otherwise why not.
std::string WhyNotOwnNamespace(const NamespaceView& view);

std::string AddressText(std::uint32_t address);
// Dotted text to an address; false when the text is not four numbers 0..255.
bool ParseAddress(const std::string& text, std::uint32_t& address);

}  // namespace kxsim::net
