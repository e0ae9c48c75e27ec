#pragma once

#include <QObject>
#include <mutex>

#include "app/flow_host.h"

namespace tavrel {

// The window side of FlowHost: every call becomes a posted event to the window, so nothing in a
// worker touches a widget. Workers keep the host alive; once the window is gone (Detach) the
// host drops what they send.
class GuiHost : public FlowHost {
 public:
  explicit GuiHost(QObject* window) : window_(window) {}

  void Detach();

  void PostLog(const std::string& line, int kind = 0) override;
  void PostProgressRange(int low, int high) override;
  void PostProgress(int position) override;
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord> record) override;
  int ShowMessage(const std::string& text, const std::string& caption, int icon) override;
  void PostSearchEnded() override;

 private:
  bool Post(QEvent* event);

  std::mutex mutex_;
  QObject* window_;
};

}  // namespace tavrel
