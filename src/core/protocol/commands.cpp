#include "protocol/commands.h"

#include <array>

#include "app/flow_host.h"
#include "base/text_format.h"
#include "lang/language.h"
#include "protocol/exchange.h"
#include "protocol/replies.h"
#include "protocol/requests.h"
#include "protocol/wire.h"

namespace tavrel {
namespace {

using Frame = requests::Frame;

// Transact's result for a reply shorter than it announced: a length error, whose text is
// already in ResultText, and not an exchange failure.
constexpr int kShortReply = -1;

struct ReplyBuffer {
  std::array<std::uint8_t, wire::kExtParamsReplyCapacity> bytes{};
  std::size_t capacity = 0;
  std::span<const std::uint8_t> View() const { return std::span(bytes).first(capacity); }
};

std::string PortOperation(std::string_view key, std::uint8_t port) {
  return FormatText(LangText(key), {std::int64_t{port} + 1});
}

// Sends the request and waits for the reply; on an exchange failure the link's text goes to
// ResultText and the exchange's own code is returned. A reply cut short of the length its own
// byte 2 announces is a length error, never a reply whose missing fields read as zeros.
int Transact(DeviceRecord& record, const Frame& request, ReplyBuffer& reply) {
  // Whatever an earlier command left there is not this command's reason.
  record.ResultText.clear();
  record.LastStatus = -1;
  if (!record.Link) {
    record.ResultText = LangText("IDS_SOCK_INIT_ERR");
    return 1;
  }
  std::size_t received = 0;
  const int rc = Exchange(*record.Link, request, std::span(reply.bytes).first(reply.capacity), received);
  if (rc != 0) {
    record.ResultText = record.Link->LastErrorText;
    return rc;
  }
  if (ShorterThanAnnounced(reply.View(), received)) {
    record.ResultText = LangText("IDS_RECV_LEN_ERR");
    return kShortReply;
  }
  return 0;
}

int LengthError(DeviceRecord& record) {
  record.ResultText = LangText("IDS_RECV_LEN_ERR");
  return 1;
}

// A device status other than success and refusal names its byte, so the log says more than
// "unknown error"; a refusal keeps its plain text.
int StatusResult(DeviceRecord& record, int status) {
  record.LastStatus = status;
  if (status != 0 && status != 2) {
    record.ResultText = FormatText(LangText("IDS_DEV_STATUS"), {std::int64_t{status}});
  }
  return status;
}

bool PortExists(DeviceRecord& record, std::uint8_t port) {
  if (port < record.Ports.size()) return true;
  record.ResultText = LangText("IDS_UNKNOWN_ERR");
  record.LastStatus = -1;
  return false;
}

int Read(DeviceRecord& record, std::string operation, const Frame& request, std::size_t capacity,
         bool (*decode)(DeviceRecord&, std::span<const std::uint8_t>)) {
  record.OperationName = std::move(operation);
  ReplyBuffer reply;
  reply.capacity = capacity;
  if (Transact(record, request, reply) != 0) return 1;
  return decode(record, reply.View()) ? 0 : LengthError(record);
}

int PortRead(DeviceRecord& record, std::uint8_t port, std::string_view key, std::uint8_t code, std::size_t capacity,
             bool (*decode)(DeviceRecord&, std::uint8_t, std::span<const std::uint8_t>)) {
  record.OperationName = PortOperation(key, port);
  if (!PortExists(record, port)) return 1;
  ReplyBuffer reply;
  reply.capacity = capacity;
  if (Transact(record, requests::PortRead(code, port), reply) != 0) return 1;
  return decode(record, port, reply.View()) ? 0 : LengthError(record);
}

// A device-wide write: 4-byte status reply, status in byte 3. `status` gets the valid reply's
// status for side effects; the result is the status or 1.
int Write(DeviceRecord& record, std::string_view key, const Frame& request, int* status = nullptr) {
  record.OperationName = LangText(key);
  ReplyBuffer reply;
  reply.capacity = wire::kStatusReplyCapacity;
  if (Transact(record, request, reply) != 0) return 1;
  if (!replies::LengthIs(reply.View(), wire::kStatusLength)) return LengthError(record);
  const int result = replies::Status(reply.View());
  if (status != nullptr) *status = result;
  return StatusResult(record, result);
}

int PortWrite(DeviceRecord& record, std::uint8_t port, std::string_view key,
              Frame (*encode)(const DeviceRecord&, std::uint8_t)) {
  record.OperationName = PortOperation(key, port);
  if (!PortExists(record, port)) return 1;
  ReplyBuffer reply;
  reply.capacity = wire::kPortStatusReplyCapacity;
  if (Transact(record, encode(record, port), reply) != 0) return 1;
  if (!replies::LengthIs(reply.View(), wire::kPortStatusLength)) return LengthError(record);
  return StatusResult(record, replies::PortStatus(reply.View()));
}

// The firmware commands keep the exchange's own code and may wait longer than other commands;
// the link's time-out is back at 800 ms afterwards whatever happened.
int Firmware(DeviceRecord& record, std::string operation, const Frame& request, int timeout, FlowHost* host) {
  record.OperationName = std::move(operation);
  ReplyBuffer reply;
  reply.capacity = wire::kFirmwareReplyCapacity;
  if (!record.Link) {
    record.ResultText = LangText("IDS_SOCK_INIT_ERR");
    return 1;
  }
  TqSocket& link = *record.Link;
  const bool ownTimeout = timeout > 0;
  if (ownTimeout) link.ReceiveTimeout = timeout;
  link.RetryCount = 3;
  int result = Transact(record, request, reply);
  if (result == kShortReply) {
    result = 1;
  } else if (result != 0) {
    if (host != nullptr) host->PostLog(record.ResultText);
  } else if (!replies::LengthIs(reply.View(), wire::kStatusLength)) {
    result = LengthError(record);
  } else {
    result = StatusResult(record, replies::Status(reply.View()));
  }
  if (ownTimeout) {
    link.ReceiveTimeout = kDefaultReceiveTimeout;
    link.RetryCount = 3;
  }
  return result;
}

}  // namespace

int SearchDevice(DeviceRecord& record) {
  record.OperationName = LangText("IDS_SEARCH_DEV");
  ReplyBuffer reply;
  reply.capacity = wire::kSearchReplyCapacity;
  if (Transact(record, requests::Search(), reply) != 0) return 1;
  if (!replies::LengthIs(reply.View(), wire::kSearchLength)) return LengthError(record);
  if (DecodeDiscovery(record, reply.View()) != 0) {
    record.ResultText = FormatText(LangText("IDS_DEV_PREFIX_REFUSED"), {record.NameText()});
    return 1;
  }
  return 0;
}

int UnlockDevice(DeviceRecord& record) {
  int status = -1;
  const int result = Write(record, "IDS_UNLOCK_DEV", requests::Unlock(record), &status);
  if (status >= 0) record.Unlocked = status == 0 ? 1 : 0;
  return result;
}

int GetResEnable(DeviceRecord& record) {
  return Read(record, LangText("IDS_GET_CANRESET"), requests::Read(wire::kGetResEnable), wire::kStatusReplyCapacity,
              replies::ResEnable);
}

int GetNetParams(DeviceRecord& record) {
  return Read(record, LangText("IDS_GET_NET"), requests::Read(wire::kGetNetParams), wire::kNetParamsReplyCapacity,
              replies::NetParams);
}

int GetDns(DeviceRecord& record) {
  return Read(record, LangText("IDS_GET_DNS"), requests::Read(wire::kGetDns), wire::kDnsReplyCapacity, replies::Dns);
}

int GetExtParams(DeviceRecord& record) {
  return Read(record, LangText("IDS_GET_EXT"), requests::Read(wire::kGetExtParams), wire::kExtParamsReplyCapacity,
              replies::ExtParams);
}

int GetComBase(DeviceRecord& record, std::uint8_t port) {
  return PortRead(record, port, "IDS_GET_COM_BASE", wire::kGetComBase, wire::kComBaseReplyCapacity, replies::ComBase);
}

int GetComNet(DeviceRecord& record, std::uint8_t port) {
  return PortRead(record, port, "IDS_GET_COM_NET", wire::kGetComNet, wire::kComNetReplyCapacity, replies::ComNet);
}

int GetComNetComm(DeviceRecord& record, std::uint8_t port) {
  return PortRead(record, port, "IDS_GET_COM_NETCOMU", wire::kGetComNetComm, wire::kComNetCommReplyCapacity,
                  replies::ComNetComm);
}

int SetDevName(DeviceRecord& record) { return Write(record, "IDS_SET_DEV_NAME", requests::SetDevName(record)); }

int SetMac(DeviceRecord& record) { return Write(record, "IDS_SET_MAC", requests::SetMac(record)); }

int SetResEnable(DeviceRecord& record) { return Write(record, "IDS_SET_RESET", requests::SetResEnable(record)); }

int SetIpAllocType(DeviceRecord& record) { return Write(record, "IDS_SET_IPGET", requests::SetIpAllocType(record)); }

int SetNetParams(DeviceRecord& record) {
  int status = -1;
  const int result = Write(record, "IDS_SET_NETPARM", requests::SetNetParams(record), &status);
  // The Link keeps its address: the rest of the write flow still reaches the device where it
  // is; the window follows the move once the settings are saved.
  if (status == 0 && record.IpMismatch == 0 && record.DevIp != record.CurrentIp) {
    record.CurrentIp = record.DevIp;
    record.IpChanged = 1;
  }
  return result;
}

int SetIpReport(DeviceRecord& record) { return Write(record, "IDS_SET_IPREPORT", requests::SetIpReport(record)); }

int SetComBase(DeviceRecord& record, std::uint8_t port) {
  return PortWrite(record, port, "IDS_SET_COM_BASE", requests::SetComBase);
}

int SetComNet(DeviceRecord& record, std::uint8_t port) {
  return PortWrite(record, port, "IDS_SET_COM_NET", requests::SetComNet);
}

int SetComNetComm(DeviceRecord& record, std::uint8_t port) {
  return PortWrite(record, port, "IDS_SET_COM_NETCOMU", requests::SetComNetComm);
}

int SetPassword(DeviceRecord& record) { return Write(record, "IDS_SET_PWD", requests::SetPassword(record)); }

int FactoryReset(DeviceRecord& record) {
  int status = -1;
  const int result = Write(record, "IDS_RESET", requests::FactoryReset(), &status);
  if (status >= 0) record.Unlocked = 0;
  return result;
}

int SaveAndRestart(DeviceRecord& record) {
  int status = -1;
  const int result = Write(record, "IDS_SAVE", requests::SaveAndRestart(), &status);
  if (status >= 0) record.Unlocked = 0;
  return result;
}

int SetDns(DeviceRecord& record) { return Write(record, "IDS_SET_DNS", requests::SetDns(record)); }

int SetExtParams(DeviceRecord& record) { return Write(record, "IDS_SET_EXT", requests::SetExtParams(record)); }

int EnterFirmwareUpdate(DeviceRecord& record, FlowHost* host) {
  return Firmware(record, LangText("IDS_ENTER_FIRMWIREUPDATE"), requests::EnterFirmwareUpdate(), kEnterUpdateTimeout,
                  host);
}

int EraseFirmware(DeviceRecord& record) {
  return Firmware(record, LangText("IDS_EREASE_FIRMWIRE"), requests::EraseFirmware(), kEraseTimeout, nullptr);
}

int SendFirmwareData(DeviceRecord& record, std::uint8_t number, std::span<const std::uint8_t> chunk) {
  return Firmware(record, FormatText(LangText("IDS_SEND_FIRM_DATA"), {std::int64_t{number}}),
                  requests::FirmwareData(number, chunk), 0, nullptr);
}

int EndFirmwareUpdate(DeviceRecord& record) {
  return Firmware(record, LangText("IDS_SEND_FIRMWIRE_END"), requests::EndFirmwareUpdate(), 0, nullptr);
}

}  // namespace tavrel
