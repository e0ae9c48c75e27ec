#include "ui/gui_host.h"

#include <QCoreApplication>
#include <QThread>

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
  Post(new LogLineEvent(QString::fromStdString(line), kind));
}

void GuiHost::PostProgressRange(int low, int high) { Post(new ProgressEvent(low, high)); }

void GuiHost::PostProgress(int position) {
  if (position != 0) Post(new ProgressEvent(position));
}

void GuiHost::PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) { Post(new DeviceUpdateEvent(std::move(record))); }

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
