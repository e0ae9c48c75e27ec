#include "protocol/exchange.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/text_format.h"
#include "lang/language.h"

namespace tavrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDrainTimeout = std::chrono::milliseconds(50);
constexpr int kTries = 3;
constexpr std::size_t kHeaderBytes = 3;

using Scratch = std::array<std::uint8_t, 512>;

// Throws away what arrives until `deadline`, however much it is.
void DiscardUntil(TqSocket& link, Clock::time_point deadline) {
  Scratch scratch;
  std::uint32_t sender = 0;
  std::size_t length = 0;
  while (link.ReceiveUntil(deadline, sender, scratch.data(), scratch.size(), length) != TimeoutResult) {
  }
}

// Waits up to 50 ms for a stale datagram as before; once one came, takes every other datagram
// already queued without waiting for more, and never past the same 50 ms even under a flood.
void Drain(TqSocket& link) {
  const Clock::time_point deadline = link.Now() + kDrainTimeout;
  Scratch scratch;
  std::uint32_t sender = 0;
  std::size_t length = 0;
  if (link.ReceiveUntil(deadline, sender, scratch.data(), scratch.size(), length) == TimeoutResult) return;
  while (link.Now() < deadline &&
         link.ReceiveUntil(link.Now(), sender, scratch.data(), scratch.size(), length) != TimeoutResult) {
  }
}

// A command that succeeded only at a later try may still have an answer to an earlier copy on
// its way; before the same command goes out again, whatever comes until then is dropped.
void SettleOwedReplies(TqSocket& link, std::uint8_t code) {
  const auto owed = std::find_if(link.Owed.begin(), link.Owed.end(),
                                 [code](const TqSocket::OwedReplies& o) { return o.code == code; });
  if (owed == link.Owed.end()) return;
  const Clock::time_point until = owed->until;
  link.Owed.erase(owed);
  if (until > link.Now()) DiscardUntil(link, until);
}

void OweReplies(TqSocket& link, std::uint8_t code, Clock::time_point until) {
  std::erase_if(link.Owed, [code](const TqSocket::OwedReplies& o) { return o.code == code; });
  link.Owed.push_back({code, until});
}

// Waits up to ReceiveTimeout for this request's reply. Datagrams from another address, shorter
// than a frame header, or carrying the code of another command this link has sent (a late
// reply to that one) are dropped and the wait goes on to the same deadline.
int AwaitReply(TqSocket& link, std::uint8_t code, std::span<std::uint8_t> reply, std::size_t& length) {
  const Clock::time_point deadline = link.Now() + std::chrono::milliseconds(link.ReceiveTimeout);
  for (;;) {
    std::uint32_t sender = 0;
    const int rc = link.ReceiveUntil(deadline, sender, reply.data(), reply.size(), length);
    if (rc == TimeoutResult) return rc;
    const bool framed = length >= kHeaderBytes && reply.size() >= kHeaderBytes;
    const bool late = framed && reply[1] != code && link.SentCodes.test(reply[1]);
    if (sender != link.PeerAddress || (rc == 0 && !framed) || late) {
      std::fill(reply.begin(), reply.end(), std::uint8_t{0});
      continue;
    }
    return rc;
  }
}

}  // namespace

int Exchange(TqSocket& link, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
             std::size_t& received) {
  const std::uint8_t code = request.size() > 1 ? request[1] : 0;
  received = 0;
  link.RetryCount = kTries;
  SettleOwedReplies(link, code);
  int result = TimeoutResult;
  for (int tries = 0; tries < kTries;) {
    link.RetryCount = kTries;
    Drain(link);
    if (link.SendRequest(request.data(), request.size()) != 0) {
      link.LastErrorText = LangText("IDS_SEND_FAILED");
      return 1;
    }
    const Clock::time_point sentAt = link.Now();
    link.SentCodes.set(code);
    ++tries;
    result = AwaitReply(link, code, reply, received);
    if (result == 0) {
      if (tries > 1) OweReplies(link, code, sentAt + std::chrono::milliseconds(link.ReceiveTimeout));
      return 0;
    }
  }
  received = 0;
  link.LastErrorText = LangText("IDS_RECV_ERR");
  return result;
}

bool ShorterThanAnnounced(std::span<const std::uint8_t> reply, std::size_t received) {
  return received < kHeaderBytes || reply.size() < kHeaderBytes || received < kHeaderBytes + reply[2];
}

std::string MakeResultText(DeviceRecord& record, int result) {
  if (result == 0) {
    record.ResultText = LangText("IDS_SUCC");
  } else if (result == 2) {
    record.ResultText = LangText("IDS_FAILED");
  } else {
    // The bare "unknown error" of the device's convention says nothing, so the reason the command
    // left behind follows it.
    const std::string unknown = LangText("IDS_UNKNOWN_ERR");
    if (record.ResultText.empty()) {
      record.ResultText = unknown;
    } else if (!record.ResultText.starts_with(unknown)) {
      record.ResultText = FormatText(LangText("IDS_REASON_FMT"), {unknown, record.ResultText});
    }
  }
  return record.OperationName + " " + record.ResultText;
}

}  // namespace tavrel
