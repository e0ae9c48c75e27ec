#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

#include "protocol/device_record.h"
#include "tools/virtual_com_file.h"

class QComboBox;

namespace Ui {
class CDlgVComCfg;
}

namespace tavrel {

class FlowHost;

// Chooses a local COM port for each port of a device and writes the virtual serial port
// driver's file for them. Opening proposes COM3, COM4, ... afresh; the choices live in the
// record's ports. While the dialog is open the record counts as busy, so no read worker renews
// its port blocks under it.
class CDlgVComCfg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 144;

  // For the menu command, before the dialog opens: false, after a box saying why, when the
  // device has no serial port to map or a flow is running on it.
  static bool CheckDevice(const DeviceRecord& record, QWidget* parent);

  CDlgVComCfg(DeviceRecord& record, std::shared_ptr<FlowHost> host, QWidget* parent = nullptr);
  ~CDlgVComCfg() override;

  // The file written by the last OK, or empty when none was (cancelled prompt or write failure).
  QString WrittenPath() const { return writtenPath_; }

 public Q_SLOTS:
  // Stores the choices, closes, asks for the file (default name ComVertCfg.ini) and writes it.
  void accept() override;

 private:
  std::unique_ptr<Ui::CDlgVComCfg> ui_;
  DeviceRecord& record_;
  std::shared_ptr<FlowHost> host_;
  BusyGuard busy_;
  std::array<QComboBox*, kVirtualComPorts> lists_{};
  QString writtenPath_;
};

}  // namespace tavrel
