#include "protocol/exchange.h"

#include <array>

#include "lang/language.h"

namespace tavrel {
namespace {

constexpr int kDrainTimeout = 50;
constexpr int kTries = 3;

}  // namespace

int Exchange(TqSocket& link, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply) {
  int result = TimeoutResult;
  for (int tries = 0; tries < kTries;) {
    const int saved = link.ReceiveTimeout;
    link.ReceiveTimeout = kDrainTimeout;
    link.RetryCount = kTries;
    std::array<std::uint8_t, 512> scratch{};
    std::uint32_t ignored = 0;
    link.Receive(ignored, scratch.data(), scratch.size());
    link.ReceiveTimeout = saved;

    if (link.SendRequest(request.data(), request.size()) != 0) {
      link.LastErrorText = LangText("IDS_SEND_FAILED");
      return 1;
    }
    ++tries;
    result = link.ReceiveFrom(link.PeerAddress, reply.data(), reply.size());
    if (result == 0) return 0;
  }
  link.LastErrorText = LangText("IDS_RECV_ERR");
  return result;
}

std::string MakeResultText(DeviceRecord& record, int result) {
  record.ResultText = LangText(result == 0 ? "IDS_SUCC" : result == 2 ? "IDS_FAILED" : "IDS_UNKNOWN_ERR");
  return record.OperationName + " " + record.ResultText;
}

}  // namespace tavrel
