#include "tools/ip_report_listener.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "app/flow_host.h"
#include "lang/language.h"
#include "protocol/socket_layer.h"

namespace tavrel {
namespace {

constexpr std::uint8_t kSearchCode = 0x79;
constexpr std::uint8_t kReportLength = 23;
// After a receive error the thread rests a little so a failing socket cannot spin a core.
constexpr auto kErrorPause = std::chrono::milliseconds(100);

}  // namespace

bool IsIpReport(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= 3 && datagram[0] == 0xFF && datagram[1] == kSearchCode && datagram[2] == kReportLength;
}

DeviceRecordPtr DecodeIpReport(std::uint32_t sender, std::span<const std::uint8_t> datagram) {
  std::array<std::uint8_t, kIpReportCapacity> bytes{};
  std::copy_n(datagram.begin(), std::min(datagram.size(), bytes.size()), bytes.begin());
  auto record = std::make_shared<DeviceRecord>(sender);
  // The name filter decides what a search lists; every device that reports is listed, so a
  // refused name is shown as it stands, with the version the decoder left out.
  if (DecodeDiscovery(*record, bytes) != 0) {
    record->DisplayName = record->NameText();
    std::copy_n(bytes.begin() + 20, record->DevVersion.size(), record->DevVersion.begin());
  }
  return record;
}

IpReportListener::IpReportListener(std::shared_ptr<FlowHost> host, ReportHandler onReport)
    : host_(std::move(host)), onReport_(std::move(onReport)) {}

IpReportListener::~IpReportListener() { StopAndWait(); }

bool IpReportListener::Start(std::uint16_t port) {
  StopAndWait();
  auto socket = std::make_unique<TqSocket>(port, 6444, 0);
  socket->ReceiveTimeout = kReceiveTimeoutMs;
  if (!socket->Open()) {
    lastErrorText_ = socket->LastErrorText;
    return false;
  }
  boundPort_ = socket->BoundPort();
  socket_ = std::move(socket);
  stop_ = false;
  ended_ = false;
  host_->PostLog(LangText("IDS_BEGIN_LISTEN"));
  thread_ = std::thread(&IpReportListener::Run, this);
  return true;
}

void IpReportListener::RequestStop() {
  {
    const std::lock_guard lock(pauseMutex_);
    stop_ = true;
  }
  pauseWake_.notify_all();
}

void IpReportListener::StopAndWait() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void IpReportListener::Pause() {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, kErrorPause, [this] { return stop_.load(); });
}

void IpReportListener::Run() {
  std::array<std::uint8_t, kIpReportCapacity> buffer{};
  while (!stop_) {
    std::uint32_t sender = 0;
    const int rc = socket_->Receive(sender, buffer.data(), buffer.size());
    // A datagram too long for a report is junk, not a failing socket: resting after each one
    // would let a flood of them fill the receive queue and push real reports out of it.
    if (rc == TimeoutResult || rc == net::MessageTooLongError()) continue;
    if (rc != 0) {
      Pause();
      continue;
    }
    // Foreign datagrams cost no rest either; the loop looks at the stop flag between any two.
    if (IsIpReport(buffer)) onReport_(DecodeIpReport(sender, buffer));
  }
  socket_.reset();
  host_->PostLog(LangText("IDS_IP_REPORT_EXIT"));
  ended_ = true;
}

}  // namespace tavrel
