#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/device_record.h"
#include "protocol/tq_socket.h"

namespace tavrel {

// One request/reply transaction: drain a stale datagram (50 ms), send, wait ReceiveTimeout for
// a reply from the device's own address; three tries. Returns 0, 1 when sending failed, or the
// last receive's result (TimeoutResult or a socket error code). The reply is zero-filled after
// the datagram up to its capacity.
int Exchange(TqSocket& link, std::span<const std::uint8_t> request, std::span<std::uint8_t> reply);

// Sets the record's ResultText from a command result and returns the log line
// "<OperationName> <ResultText>".
std::string MakeResultText(DeviceRecord& record, int result);

}  // namespace tavrel
