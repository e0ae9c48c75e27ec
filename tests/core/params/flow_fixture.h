#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/flow_host.h"
#include "lang/language.h"
#include "protocol/commands.h"
#include "protocol/device_record.h"
#include "sim/test_bench.h"
#include "support/temp_home.h"

namespace tavrel::test {

using Bytes = std::vector<std::uint8_t>;

// Keeps everything a flow reports, in order.
class RecordingHost : public FlowHost {
 public:
  void PostLog(const std::string& line, int) override { lines.push_back(line); }
  void PostProgressRange(int low, int high) override { ranges.emplace_back(low, high); }
  void PostProgress(int position) override {
    positions.push_back(position);
    if (onProgress) onProgress(position);
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) override {
    ++updates;
    updateHadRecord = updateHadRecord || record != nullptr;
  }
  void PostDeviceRefresh(DeviceRecord& record) override {
    ++updates;
    refreshed = &record;
  }
  int ShowMessage(const std::string&, const std::string&, int) override { return 1; }
  void PostSearchEnded() override {}

  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
  int updates = 0;
  bool updateHadRecord = false;
  const DeviceRecord* refreshed = nullptr;  // the record of the last refresh
  std::function<void(int)> onProgress;
};

// One simulated device, the built-in language and a record aimed at the device.
class FlowTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  void Start(const kxsim::DeviceSettings& settings) {
    bench_ = std::make_unique<kxsim::TestBench>(1, settings);
    record_ = CreateDeviceRecord(bench_->AddressOf(0));
  }

  // As the window gets it: the search reply has filled the identity and sized the ports.
  void StartDiscovered(const kxsim::DeviceSettings& settings) {
    Start(settings);
    ASSERT_EQ(SearchDevice(Record()), 0) << Record().ResultText;
    Device().ClearRequests();
  }

  kxsim::Device& Device() { return (*bench_)[0]; }
  DeviceRecord& Record() { return *record_; }

  // The command code of every datagram the device received, in order.
  std::vector<int> ReceivedCodes() {
    std::vector<int> codes;
    for (const Bytes& request : Device().Requests()) codes.push_back(request.size() > 1 ? request[1] : -1);
    return codes;
  }

  std::unique_ptr<kxsim::TestBench> bench_;
  DeviceRecordPtr record_;
  RecordingHost host_;
};

inline kxsim::DeviceSettings Settings(int ports, int extKind, const std::string& password = "pw") {
  kxsim::DeviceSettings s;
  s.portCount = static_cast<std::uint8_t>(ports);
  s.extKind = static_cast<std::uint8_t>(extKind);
  s.password = password;
  if (extKind != 0) s.extGroups = {kxsim::ExtGroupState{1, 2, 4000, 0x0A000001, 4001}};
  return s;
}

}  // namespace tavrel::test
