#include "search/search_socket.h"

#include "lang/language.h"
#include "protocol/requests.h"
#include "protocol/tq_socket.h"

namespace tavrel {
namespace {

// A whole /24 answers one sweep at once, and the three passes of a search over every network
// thrice; room for about a thousand replies keeps them while the taker is busy elsewhere.
constexpr int kReceiveBufferBytes = 1 << 20;

}  // namespace

SearchSocket::SearchSocket() {
  if (!net::StartSockets()) {
    lastErrorText_ = LangText("IDS_START_SOCK_ERR");
    return;
  }
  int stage = 0;
  socket_ = net::OpenUdpSocket(0, stage);
  if (socket_ == net::kInvalidSocket) {
    lastErrorText_ = LangText(stage == 1 ? "IDS_SOCK_INIT_ERR" : "IDS_BIND_ERR");
    return;
  }
  net::SetReceiveBuffer(socket_, kReceiveBufferBytes);
}

SearchSocket::~SearchSocket() {
  if (socket_ != net::kInvalidSocket) net::CloseSocket(socket_);
}

int SearchSocket::SendProbe(std::uint32_t address) {
  if (socket_ == net::kInvalidSocket) return -1;
  static const requests::Frame probe = requests::Search();
  return net::SendDatagram(socket_, address, kDevicePort, probe.data(), probe.size());
}

SearchSocket::Received SearchSocket::Receive(SearchReplyBuffer& buffer, std::uint32_t& sender, std::size_t* received) {
  buffer.fill(0);
  if (received != nullptr) *received = 0;
  if (socket_ == net::kInvalidSocket) return Received::Failed;
  std::size_t length = 0;
  std::uint16_t senderPort = 0;
  bool wouldBlock = false;
  std::uint32_t from = 0;
  const int error = net::ReadDatagram(socket_, buffer.data(), buffer.size(), length, from, senderPort, wouldBlock);
  if (error == net::MessageTooLongError() || (error == 0 && length > buffer.size())) {
    buffer.fill(0);
    return Received::Dropped;
  }
  if (error != 0) return wouldBlock ? Received::Nothing : Received::Failed;
  sender = from;
  if (received != nullptr) *received = length;
  return Received::Reply;
}

bool SearchSocket::WaitReadable(std::chrono::milliseconds timeout) const {
  return socket_ != net::kInvalidSocket && net::WaitReadable(socket_, timeout) == net::WaitResult::Readable;
}

std::uint16_t SearchSocket::LocalPort() const { return socket_ == net::kInvalidSocket ? 0 : net::LocalPort(socket_); }

}  // namespace tavrel
