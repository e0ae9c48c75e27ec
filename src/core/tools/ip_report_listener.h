#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "protocol/device_record.h"

namespace tavrel {

class FlowHost;

// Reports are read with two bytes of room past the 26-byte layout; anything longer is dropped.
inline constexpr std::size_t kIpReportCapacity = 28;

// True for a datagram that starts FF 79 17, the search-reply layout devices report in.
bool IsIpReport(std::span<const std::uint8_t> datagram);

// The record for one report from `sender`, whatever the device-name filter says of it. It has
// no Link: a listed report is shown, never sent to, and a socket per report would run out of
// descriptors with many devices.
DeviceRecordPtr DecodeIpReport(std::uint32_t sender, std::span<const std::uint8_t> datagram);

// Plays the report server: a thread receives on one UDP port and hands every report, decoded
// into a new record, to the handler (on that thread). It never sends anything. Datagrams that
// are not reports are dropped at once, so a flood of them cannot hold a real report back.
class IpReportListener {
 public:
  using ReportHandler = std::function<void(DeviceRecordPtr)>;

  // A stop is seen within one receive wait, so closing a window never waits long for the thread.
  static constexpr int kReceiveTimeoutMs = 100;

  IpReportListener(std::shared_ptr<FlowHost> host, ReportHandler onReport);
  // Stops and waits for the thread.
  ~IpReportListener();
  IpReportListener(const IpReportListener&) = delete;
  IpReportListener& operator=(const IpReportListener&) = delete;

  // Waits for an earlier thread to end, binds a socket to `port` on every local address, logs
  // IDS_BEGIN_LISTEN and starts the thread. False, with the reason in LastErrorText(), when the
  // socket cannot be opened or bound (for example when the port is in use).
  bool Start(std::uint16_t port);
  // Raises the stop flag and returns at once; the thread ends at its next look at the flag.
  void RequestStop();
  // Raises the stop flag and returns once the thread has logged IDS_IP_REPORT_EXIT and ended.
  void StopAndWait();

  // The listener-ended flag: set exactly while no listening thread runs.
  bool Ended() const { return ended_; }
  // The port the last successful Start bound (the chosen one when asked for port 0).
  std::uint16_t BoundPort() const { return boundPort_; }
  const std::string& LastErrorText() const { return lastErrorText_; }

 private:
  void Run();
  void Pause();

  std::shared_ptr<FlowHost> host_;
  ReportHandler onReport_;
  std::unique_ptr<TqSocket> socket_;  // used by the thread while it runs
  std::thread thread_;
  std::atomic<bool> stop_{true};
  std::atomic<bool> ended_{true};
  std::atomic<std::uint16_t> boundPort_{0};
  std::string lastErrorText_;
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
};

}  // namespace tavrel
