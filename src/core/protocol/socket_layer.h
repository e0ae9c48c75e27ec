#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// The few places where POSIX sockets and Winsock differ, kept in one file.
namespace tavrel::net {

#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif
extern const NativeSocket kInvalidSocket;

// Error code of a datagram longer than the receive buffer (EMSGSIZE / WSAEMSGSIZE).
int MessageTooLongError();

// Starts the socket library where the platform needs it; returns false when it cannot.
bool StartSockets();
int LastSocketError();

// An IPv4 UDP socket bound to any local address and `port` (0 = any free port).
// Returns kInvalidSocket and sets `stage` to 1 (create) or 2 (bind) on failure.
NativeSocket OpenUdpSocket(std::uint16_t port, int& stage);
void CloseSocket(NativeSocket socket);

// Sends one datagram to address:port (host order); returns 0 or the error code.
int SendDatagram(NativeSocket socket, std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                 std::size_t length);

enum class WaitResult { Readable, Timeout, Error };
// One blocking readiness wait of at most `timeout`.
WaitResult WaitReadable(NativeSocket socket, std::chrono::milliseconds timeout);

// Reads one datagram into buffer (capacity bytes); `length` gets the datagram's full length,
// which exceeds capacity when it was cut. Returns 0 or the error code; `wouldBlock` tells a
// spurious wake-up from a real error.
int ReadDatagram(NativeSocket socket, std::uint8_t* buffer, std::size_t capacity, std::size_t& length,
                 std::uint32_t& sender, std::uint16_t& senderPort, bool& wouldBlock);

// Asks for a receive buffer of `bytes`; the system may grant less (Linux caps it at
// net.core.rmem_max), which leaves the socket as usable as before.
void SetReceiveBuffer(NativeSocket socket, int bytes);

// The local port a socket is bound to (host order), 0 when unknown.
std::uint16_t LocalPort(NativeSocket socket);

}  // namespace tavrel::net
