#pragma once

#include <QDialog>
#include <memory>

#include "protocol/device_record.h"

namespace Ui {
class CDlgEditPwd;
}

namespace tavrel {

class FlowHost;

// Changes a device's unlock password: the old one, the new one twice. The change (unlock,
// set, save and restart) runs on a worker thread so the window keeps painting; meanwhile the
// dialog refuses input and closes with OK once the device has answered, whatever it answered
// (the log says how it went).
class CDlgEditPwd : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 142;

  // `record` is the device the dialog was opened for; it stays so if the current device changes.
  CDlgEditPwd(DeviceRecordPtr record, std::shared_ptr<FlowHost> host, QWidget* parent = nullptr);
  ~CDlgEditPwd() override;

  bool Changing() const { return changing_; }

 public Q_SLOTS:
  // Checks the entries and starts the change; the dialog stays open on a refused entry.
  void accept() override;
  // Ignored while the change runs, since the device's answers are still awaited.
  void reject() override;

 Q_SIGNALS:
  // The change has ended (0: the new password was set and the device restarted).
  void ChangeEnded(int result);

 private:
  void SetChanging(bool changing);
  void OnChangeEnded(int result);

  std::unique_ptr<Ui::CDlgEditPwd> ui_;
  DeviceRecordPtr record_;
  std::shared_ptr<FlowHost> host_;
  bool changing_ = false;
};

}  // namespace tavrel
