#include "protocol/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavrel::net {

#ifdef _WIN32
const NativeSocket kInvalidSocket = INVALID_SOCKET;

int MessageTooLongError() { return WSAEMSGSIZE; }

bool StartSockets() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  if (data.wVersion != MAKEWORD(2, 2)) {
    WSACleanup();
    return false;
  }
  return true;
}

int LastSocketError() { return WSAGetLastError(); }

void CloseSocket(NativeSocket socket) { closesocket(socket); }
#else
const NativeSocket kInvalidSocket = -1;

int MessageTooLongError() { return EMSGSIZE; }

bool StartSockets() { return true; }

int LastSocketError() { return errno; }

void CloseSocket(NativeSocket socket) { ::close(socket); }
#endif

NativeSocket OpenUdpSocket(std::uint16_t port, int& stage) {
#ifdef _WIN32
  NativeSocket s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
#else
  NativeSocket s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
#endif
  if (s == kInvalidSocket) {
    stage = 1;
    return kInvalidSocket;
  }
#ifdef _WIN32
  // An unconnected UDP socket otherwise fails its next receive at once after an ICMP
  // port-unreachable, instead of waiting for the reply it expects.
  BOOL reportReset = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr, nullptr);
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
#else
  ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
#endif
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = LastSocketError();
    CloseSocket(s);
#ifndef _WIN32
    errno = error;
#else
    WSASetLastError(error);
#endif
    stage = 2;
    return kInvalidSocket;
  }
  stage = 0;
  return s;
}

int SendDatagram(NativeSocket socket, std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                 std::size_t length) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(address);
  peer.sin_port = htons(port);
#ifdef _WIN32
  const int sent = ::sendto(socket, reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                            reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  return sent == SOCKET_ERROR ? LastSocketError() : 0;
#else
  const ssize_t sent =
      ::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  return sent < 0 ? LastSocketError() : 0;
#endif
}

WaitResult WaitReadable(NativeSocket socket, std::chrono::milliseconds timeout) {
  const int ms = timeout.count() < 0 ? 0 : static_cast<int>(timeout.count());
#ifdef _WIN32
  WSAPOLLFD fd{socket, POLLRDNORM, 0};
  const int rc = WSAPoll(&fd, 1, ms);
#else
  pollfd fd{socket, POLLIN, 0};
  int rc = 0;
  do {
    rc = ::poll(&fd, 1, ms);
  } while (rc < 0 && errno == EINTR);
#endif
  if (rc < 0) return WaitResult::Error;
  if (rc == 0) return WaitResult::Timeout;
  return WaitResult::Readable;
}

int ReadDatagram(NativeSocket socket, std::uint8_t* buffer, std::size_t capacity, std::size_t& length,
                 std::uint32_t& sender, std::uint16_t& senderPort, bool& wouldBlock) {
  sockaddr_in from{};
  wouldBlock = false;
#ifdef _WIN32
  int fromLength = sizeof from;
  const int n = ::recvfrom(socket, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n == SOCKET_ERROR) {
    const int error = LastSocketError();
    wouldBlock = error == WSAEWOULDBLOCK;
    if (error == WSAEMSGSIZE) {
      length = capacity + 1;
      sender = ntohl(from.sin_addr.s_addr);
      senderPort = ntohs(from.sin_port);
    }
    return error;
  }
  length = static_cast<std::size_t>(n);
#else
  socklen_t fromLength = sizeof from;
  // MSG_TRUNC makes the call report the datagram's real length, so a cut one is detected.
  const ssize_t n = ::recvfrom(socket, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n < 0) {
    const int error = LastSocketError();
    wouldBlock = error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    return error;
  }
  length = static_cast<std::size_t>(n);
#endif
  sender = ntohl(from.sin_addr.s_addr);
  senderPort = ntohs(from.sin_port);
  return 0;
}

void SetReceiveBuffer(NativeSocket socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

std::uint16_t LocalPort(NativeSocket socket) {
  sockaddr_in local{};
#ifdef _WIN32
  int size = sizeof local;
#else
  socklen_t size = sizeof local;
#endif
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

}  // namespace tavrel::net
