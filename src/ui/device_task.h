#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "app/flow_host.h"
#include "protocol/device_record.h"

class QObject;
class QWidget;

namespace tavrel {

// The device's exchanges of a maintenance command, run off the UI thread; returns the result.
using DeviceSequence = std::function<int(DeviceRecord& record, FlowHost& host)>;

// Claims `record` (busy) on the calling thread and runs `sequence` on a worker thread that
// holds the record and the host and releases busy at its end. `done` then runs on the UI thread
// with the result, unless `context` has been destroyed meanwhile (the program may close while a
// device is still answering). Returns false, and starts nothing, when another flow has the
// record.
bool StartDeviceTask(QObject* context, DeviceRecordPtr record, std::shared_ptr<FlowHost> host, DeviceSequence sequence,
                     std::function<void(int result)> done);

// Calls `done` on the UI thread once `worker` has ended (it is joined on a thread of its own),
// unless `context` is gone by then. For workers started elsewhere, such as the firmware upload.
void WhenWorkerEnds(QObject* context, std::thread worker, std::function<void()> done);

// A modal "please wait" box shown while a maintenance command waits for the device: it refuses
// input to the window without blocking its painting, and the user cannot close it, since the
// device's answer is still to come.
class DeviceWaitBox : public QDialog {
 public:
  DeviceWaitBox(const QString& title, QWidget* parent);

  // Shows a box over `window` and runs the sequence; the box goes away when the sequence ends.
  // Nothing is shown when another flow has the record.
  static bool Run(QWidget* window, const QString& title, DeviceRecordPtr record, std::shared_ptr<FlowHost> host,
                  DeviceSequence sequence);

  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace tavrel
