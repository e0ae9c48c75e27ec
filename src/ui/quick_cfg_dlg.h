#pragma once

#include <QDialog>
#include <memory>

#include "maintenance/quick_config.h"
#include "protocol/device_record.h"

namespace Ui {
class CDlgQuickCfg;
}

namespace tavrel {

// Edits in one go the network parameters of a device and the serial parameters of all its
// ports, with per-port stepping of the local port, the peer address and the peer port. Only the
// record in memory changes, on OK; the user writes it to the device afterwards. A device without
// serial ports has nothing to show in the serial groups, so they stay off.
class CDlgQuickCfg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 183;

  explicit CDlgQuickCfg(DeviceRecord& record, QWidget* parent = nullptr);
  ~CDlgQuickCfg() override;

 public Q_SLOTS:
  // Shows the reminder, then takes the entries and stores the checked groups into the record;
  // an entry that is not a number keeps the dialog open and the record unchanged.
  void accept() override;

 private:
  void ShowValues();
  // The entries into values_; false (after the standard message) when a number box is refused.
  bool ReadControls();
  void ApplyEnabling();
  bool MultiPort() const { return record_.Ports.size() > 1; }

  std::unique_ptr<Ui::CDlgQuickCfg> ui_;
  DeviceRecord& record_;
  QuickConfigValues values_;
};

}  // namespace tavrel
