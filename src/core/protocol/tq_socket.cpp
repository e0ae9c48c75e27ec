#include "protocol/tq_socket.h"

#include <algorithm>
#include <cstring>

#include "lang/language.h"

namespace tavrel {

TqSocket::TqSocket(std::uint16_t bindPort, std::uint16_t peerPort, std::uint32_t peerAddress)
    : BindPort(bindPort), PeerPort(peerPort), PeerAddress(peerAddress) {}

TqSocket::~TqSocket() {
  if (socket_ != net::kInvalidSocket) net::CloseSocket(socket_);
}

bool TqSocket::Open() {
  if (transport_ != nullptr) {
    const int stage = transport_->Open(BindPort);
    transportOpen_ = stage == 0;
    if (!transportOpen_) LastErrorText = LangText(stage == 1 ? "IDS_SOCK_INIT_ERR" : "IDS_BIND_ERR");
    return transportOpen_;
  }
  if (!net::StartSockets()) {
    LastErrorText = LangText("IDS_START_SOCK_ERR");
    return false;
  }
  if (socket_ != net::kInvalidSocket) {
    net::CloseSocket(socket_);
    socket_ = net::kInvalidSocket;
  }
  int stage = 0;
  socket_ = net::OpenUdpSocket(BindPort, stage);
  if (socket_ == net::kInvalidSocket) {
    LastErrorText = LangText(stage == 1 ? "IDS_SOCK_INIT_ERR" : "IDS_BIND_ERR");
    return false;
  }
  return true;
}

int TqSocket::SendRequest(const std::uint8_t* data, std::size_t length) {
  int rc = -1;
  if (transport_ != nullptr) {
    if (transportOpen_) rc = transport_->Send(PeerAddress, PeerPort, std::span(data, length));
  } else if (socket_ != net::kInvalidSocket) {
    rc = net::SendDatagram(socket_, PeerAddress, PeerPort, data, length);
  }
  if (rc != 0) LastErrorText = LangText("IDS_SEND_FAILED");
  return rc;
}

int TqSocket::Receive(std::uint32_t& sender, std::uint8_t* buffer, std::size_t capacity) {
  const auto deadline = Now() + std::chrono::milliseconds(ReceiveTimeout);
  std::size_t length = 0;
  const int rc = ReceiveUntil(deadline, sender, buffer, capacity, length);
  if (rc == TimeoutResult) LastErrorText = LangText("IDS_TIME_OUT");
  return rc;
}

int TqSocket::ReceiveUntil(std::chrono::steady_clock::time_point deadline, std::uint32_t& sender, std::uint8_t* buffer,
                           std::size_t capacity, std::size_t& length) {
  while (IsOpen()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
    const net::WaitResult wait = transport_ != nullptr
                                     ? transport_->WaitReadable(deadline)
                                     : net::WaitReadable(socket_, std::max(left, std::chrono::milliseconds(0)));
    if (wait == net::WaitResult::Timeout) break;
    std::memset(buffer, 0, capacity);
    length = 0;
    std::uint32_t from = 0;
    std::uint16_t fromPort = 0;
    bool wouldBlock = false;
    const int rc = transport_ != nullptr
                       ? transport_->Read(std::span(buffer, capacity), length, from, wouldBlock)
                       : net::ReadDatagram(socket_, buffer, capacity, length, from, fromPort, wouldBlock);
    if (rc != 0 && wouldBlock) {
      if (left.count() <= 0) break;
      continue;
    }
    sender = from;
    if (rc != 0) return rc;
    if (length > capacity) return net::MessageTooLongError();
    return 0;
  }
  return TimeoutResult;
}

std::uint16_t TqSocket::BoundPort() const {
  if (transport_ != nullptr) return transportOpen_ ? BindPort : 0;
  return socket_ == net::kInvalidSocket ? 0 : net::LocalPort(socket_);
}

}  // namespace tavrel
