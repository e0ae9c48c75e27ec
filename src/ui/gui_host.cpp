#include "ui/gui_host.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

#include "ui/window_events.h"

namespace tavrel {

void GuiHost::Detach() {
  const std::lock_guard lock(mutex_);
  window_ = nullptr;
}

bool GuiHost::Post(QEvent* event) {
  const std::lock_guard lock(mutex_);
  if (window_ == nullptr) {
    delete event;
    return false;
  }
  QCoreApplication::postEvent(window_, event);
  return true;
}

void GuiHost::PostLog(const std::string& line, int kind) {
  QString text = QString::fromStdString(line);
  const std::lock_guard lock(logMutex_);
  log_.push_back({std::move(text), kind});
  if (logAnnounced_) return;
  if (Post(new QEvent(static_cast<QEvent::Type>(WM_LOG_LINE)))) {
    logAnnounced_ = true;
  } else {
    log_.clear();  // the window is gone
  }
}

std::vector<GuiHost::LogLine> GuiHost::TakeLog() {
  const std::lock_guard lock(logMutex_);
  logAnnounced_ = false;
  return std::exchange(log_, {});
}

void GuiHost::PostProgressRange(int low, int high) {
  const std::lock_guard lock(progressMutex_);
  // A new range starts the bar again at 0, so a position still waiting for the old one is moot.
  progress_ = {true, low, high, 0};
  AnnounceProgress();
}

void GuiHost::PostProgress(int position) {
  if (position == 0) return;
  const std::lock_guard lock(progressMutex_);
  progress_.position = position;
  AnnounceProgress();
}

void GuiHost::AnnounceProgress() {
  if (progressAnnounced_) return;
  if (Post(new QEvent(static_cast<QEvent::Type>(WM_PROGRESS)))) {
    progressAnnounced_ = true;
    ++progressEventsPosted_;
  }
}

GuiHost::ProgressUpdate GuiHost::TakeProgress() {
  const std::lock_guard lock(progressMutex_);
  progressAnnounced_ = false;
  return std::exchange(progress_, {});
}

void GuiHost::PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) { Post(new DeviceUpdateEvent(std::move(record))); }

void GuiHost::PostDeviceRefresh(DeviceRecord& record) { Post(new DeviceUpdateEvent(nullptr, record.weak_from_this())); }

int GuiHost::ShowMessage(const std::string& text, const std::string& caption, int icon) {
  auto answer = std::make_shared<std::promise<int>>();
  auto future = answer->get_future();
  if (!Post(new WorkerMessageEvent(QString::fromStdString(text), QString::fromStdString(caption), icon, answer))) {
    return 0;
  }
  return future.get();
}

void GuiHost::PostSearchEnded() { Post(new QEvent(static_cast<QEvent::Type>(WM_SEARCH_ENDED))); }

}  // namespace tavrel
