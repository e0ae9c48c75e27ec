#include "fleet/fleet_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lang/language.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;

std::vector<DeviceRecordPtr> Records(int count) {
  std::vector<DeviceRecordPtr> records;
  for (int i = 0; i < count; ++i) records.push_back(std::make_shared<DeviceRecord>(0x7F000002u + i));
  return records;
}

// Counts what the runner reports, from any thread.
class CountingObserver : public FleetObserver {
 public:
  void DeviceStarted(std::size_t) override {
    const std::lock_guard lock(mutex_);
    ++started_;
    changed_.notify_all();
  }
  void DeviceProgress(std::size_t index, int position, int low, int high) override {
    const std::lock_guard lock(mutex_);
    progress_.push_back({static_cast<int>(index), position, low, high});
  }
  void DeviceEnded(std::size_t index, const FleetOutcome&) override {
    const std::lock_guard lock(mutex_);
    ended_.push_back(index);
  }
  bool WaitStarted(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
  }
  std::vector<std::size_t> Ended() {
    const std::lock_guard lock(mutex_);
    auto ended = ended_;
    std::sort(ended.begin(), ended.end());
    return ended;
  }
  std::vector<std::array<int, 4>> Progress() {
    const std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  std::vector<std::size_t> ended_;
  std::vector<std::array<int, 4>> progress_;
};

std::vector<std::size_t> Indexes(std::size_t count) {
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  return all;
}

TEST(FleetRunnerTest, RunsEveryDeviceWithNoMoreThanJobsAtOnce) {
  std::atomic<int> active{0};
  std::atomic<int> most{0};
  std::atomic<int> runs{0};
  FleetRunner runner(Records(12), 3);
  CountingObserver observer;
  const auto outcomes = runner.Run(
      [&](FleetDevice&) {
        const int now = ++active;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(20ms);
        --active;
        ++runs;
        return 0;
      },
      observer);
  EXPECT_EQ(runs, 12);
  EXPECT_LE(most, 3);
  EXPECT_GT(most, 1) << "the devices ran one after another";
  for (const FleetOutcome& o : outcomes) EXPECT_EQ(o.state, FleetState::kSucceeded);
  EXPECT_EQ(observer.Ended(), Indexes(12));
}

TEST(FleetRunnerTest, AFailureEndsOnlyItsDeviceAndSaysWhy) {
  FleetRunner runner(Records(5), 5);
  CountingObserver observer;
  const auto outcomes = runner.Run(
      [](FleetDevice& d) {
        switch (d.index) {
          case 1:
            d.failureText = "the job's own reason";
            return 1;
          case 2:
            d.host.ShowMessage("first box", "Tavrel", 2);
            d.host.ShowMessage("second box", "Tavrel", 2);
            return 3;
          case 3:
            d.record.OperationName = "搜索设备";
            d.record.ResultText = " 失败";
            return 2;
          default:
            return 0;
        }
      },
      observer);
  ASSERT_EQ(outcomes.size(), 5u);
  EXPECT_EQ(outcomes[0].state, FleetState::kSucceeded);
  EXPECT_EQ(outcomes[0].failureText, "");
  EXPECT_EQ(outcomes[1].state, FleetState::kFailed);
  EXPECT_EQ(outcomes[1].failureText, "the job's own reason");
  EXPECT_EQ(outcomes[2].failureText, "first box");
  EXPECT_EQ(outcomes[2].result, 3);
  EXPECT_EQ(outcomes[3].failureText, "搜索设备 失败");
  EXPECT_EQ(outcomes[4].state, FleetState::kSucceeded);
  EXPECT_EQ(FleetOutcomeText(outcomes[1]), "失败：the job's own reason");
  EXPECT_EQ(FleetOutcomeText(outcomes[0]), "成功");
}

TEST(FleetRunnerTest, ProgressReachesTheObserverAndTheOutcome) {
  FleetRunner runner(Records(2), 2);
  CountingObserver observer;
  const auto outcomes = runner.Run(
      [](FleetDevice& d) {
        d.host.PostProgressRange(1, 8);
        d.host.PostProgress(5 + static_cast<int>(d.index));
        return 0;
      },
      observer);
  EXPECT_EQ(outcomes[1].progress, 6);
  EXPECT_EQ(outcomes[1].progressHigh, 8);
  auto progress = observer.Progress();
  std::sort(progress.begin(), progress.end());
  EXPECT_EQ(progress, (std::vector<std::array<int, 4>>{{0, 5, 1, 8}, {1, 6, 1, 8}}));
  // A firmware run of 6 packets: range 1..8, and position 6 follows packet 4 (from 0): five acknowledged.
  EXPECT_EQ(FirmwareTotal(outcomes[1]), 6);
  EXPECT_EQ(FirmwareAcknowledged(outcomes[1]), 5);
}

// Each running flow sees its own host's stop flag and ends at its next command; the devices
// that had not begun never do.
TEST(FleetRunnerTest, AStopEndsTheRunningDevicesAfterTheirCommandAndStartsNoMore) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "a flag watched by the run" : "RequestStop");
    FleetRunner runner(Records(6), 2);
    CountingObserver observer;
    std::atomic<int> flag{0};
    std::atomic<int> calls{0};
    std::thread stopper([&] {
      if (!observer.WaitStarted(2)) return;
      if (outside) {
        flag = 1;
      } else {
        runner.RequestStop();
      }
    });
    const auto outcomes = runner.Run(
        [&](FleetDevice& d) {
          ++calls;
          const auto end = std::chrono::steady_clock::now() + 5s;
          while (d.host.stopRequested == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
          return d.host.stopRequested != 0 ? kFlowStopped : 0;
        },
        observer, outside ? &flag : nullptr);
    stopper.join();
    EXPECT_EQ(calls, 2);
    int stopped = 0;
    for (const FleetOutcome& o : outcomes) {
      if (o.state == FleetState::kStopped) {
        ++stopped;
        EXPECT_EQ(o.failureText, LangText("IDS_FLOW_STOPPED"));
      } else {
        EXPECT_EQ(o.state, FleetState::kNotStarted);
        EXPECT_EQ(FleetOutcomeText(o), "未开始：已按要求停止");
      }
    }
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(observer.Ended(), Indexes(6)) << "every device has its end, the unstarted ones too";
  }
}

TEST(FleetRunnerTest, ABusyRecordIsLeftToItsFlow) {
  auto records = Records(3);
  records[1]->busy = true;
  FleetRunner runner(records, 3);
  CountingObserver observer;
  std::atomic<int> calls{0};
  const auto outcomes = runner.Run(
      [&](FleetDevice&) {
        ++calls;
        return 0;
      },
      observer);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(outcomes[1].state, FleetState::kBusy);
  EXPECT_EQ(FleetOutcomeText(outcomes[1]), "设备正忙，已跳过");
  EXPECT_TRUE(records[1]->busy) << "the other flow still has it";
  EXPECT_FALSE(records[0]->busy);
}

}  // namespace
}  // namespace tavrel
