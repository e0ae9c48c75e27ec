#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

#include "app/flow_host.h"

namespace tavrel {

// The window side of FlowHost: every call becomes a posted event to the window, so nothing in a
// worker touches a widget. Workers keep the host alive; once the window is gone (Detach) the
// host drops what they send.
class GuiHost : public FlowHost {
 public:
  // The progress posted since the window last took it: the newest range when one came, and the
  // newest position after it (0: none).
  struct ProgressUpdate {
    bool hasRange = false;
    int low = 0;
    int high = 0;
    int position = 0;
  };

  struct LogLine {
    QString text;
    int kind = 0;
  };

  explicit GuiHost(QObject* window) : window_(window) {}

  void Detach();

  // Log lines are queued here and the window is told once that some are waiting: a read of many
  // devices brings thousands, and a burst of them reaches the log in one insertion.
  void PostLog(const std::string& line, int kind = 0) override;
  // Progress is kept here and the window is only told that some is waiting, with at most one
  // such event queued at a time: the search posts a position per probe, thousands a second.
  void PostProgressRange(int low, int high) override;
  void PostProgress(int position) override;
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) override;
  void PostDeviceRefresh(DeviceRecord& record) override;
  int ShowMessage(const std::string& text, const std::string& caption, int icon) override;
  void PostSearchEnded() override;

  // For the window, when it shows the progress: what came since the last call. The next
  // progress call posts a new event.
  ProgressUpdate TakeProgress();
  // For the window: the lines posted since the last call, in the order they were posted. The
  // next line posts a new event.
  std::vector<LogLine> TakeLog();
  // How many progress events have been posted to the window so far.
  int ProgressEventsPosted() const { return progressEventsPosted_; }

 private:
  bool Post(QEvent* event);
  // Called with progressMutex_ held.
  void AnnounceProgress();

  std::mutex mutex_;
  QObject* window_;
  std::mutex logMutex_;
  std::vector<LogLine> log_;
  bool logAnnounced_ = false;
  std::mutex progressMutex_;
  ProgressUpdate progress_;
  bool progressAnnounced_ = false;
  std::atomic<int> progressEventsPosted_{0};
};

}  // namespace tavrel
