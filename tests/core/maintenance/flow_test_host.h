/*
 * Provides a host that stores what a flow reports in plain vectors for the tests to compare. One
 * mutex guards the posting calls, as a flow may run on a worker thread; tests read the vectors
 * without it once the flow is over.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/flow_host.h"

namespace tavrel::test {

struct ShownMessage {
  std::string text;
  std::string caption;
  int icon;
};

// Records what a flow reports; `onProgress` lets a test act at a given point of the run.
class RecordingHost : public FlowHost {
 public:
  void PostLog(const std::string& line, int kind) override {
    const std::lock_guard lock(mutex);
    // Lines of another kind are dropped, so expected logs list kind 0 alone.
    if (kind == 0) lines.push_back(line);
  }
  void PostProgressRange(int low, int high) override {
    const std::lock_guard lock(mutex);
    ranges.emplace_back(low, high);
  }
  void PostProgress(int position) override {
    {
      const std::lock_guard lock(mutex);
      positions.push_back(position);
    }
    // Called after the lock is released: a callback that posts to this host would otherwise
    // deadlock on the mutex.
    if (onProgress) onProgress(position);
  }
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string& text, const std::string& caption, int icon) override {
    const std::lock_guard lock(mutex);
    messages.push_back({text, caption, icon});
    readyDuringMessages.push_back(ready.load());
    return 1;
  }
  void PostSearchEnded() override {}

  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
  std::vector<ShownMessage> messages;
  std::vector<int> readyDuringMessages;
  std::function<void(int)> onProgress;
};

}  // namespace tavrel::test
