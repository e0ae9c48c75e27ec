#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/device_record.h"
#include "protocol/tq_socket.h"

namespace tavrel {

// One request/reply transaction: drain what is queued (at most 50 ms), send, wait
// ReceiveTimeout for a reply from the device's own address; three tries. A late reply to
// another command of this link, a datagram shorter than a frame header, and (before the
// request goes out) what the device may still owe an earlier exchange of the same command are
// dropped. Returns 0, 1 when sending failed, or the last receive's result (TimeoutResult or a
// socket error code). The reply is zero-filled after the datagram up to its capacity;
// `received` gets the datagram's length.
int Exchange(TqSocket& link, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
             std::size_t& received);

// True when the received datagram is shorter than the payload its byte 2 announces: its
// missing fields would otherwise read as zeros.
bool ShorterThanAnnounced(std::span<const std::uint8_t> reply, std::size_t received);

// Sets the record's ResultText from a command result and returns the log line
// "<OperationName> <ResultText>". For a result other than 0 and 2 the reason the command left
// in ResultText follows the unknown-error text ("%s（%s）").
std::string MakeResultText(DeviceRecord& record, int result);

}  // namespace tavrel
