#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "app/settings.h"
#include "protocol/device_record.h"

namespace Ui {
class CDlgAddDev;
}

namespace tavrel {

class FlowHost;

// Adds a device the search cannot reach by probing one typed address. The probe runs on a
// worker thread so the window keeps painting; meanwhile the dialog refuses input. A found
// device goes to the main window like a search reply, and its address is remembered.
class CDlgAddDev : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 134;

  // `settings` and `host` belong to the main window; the dialog starts at lastAddAddress.
  CDlgAddDev(AppSettings& settings, std::shared_ptr<FlowHost> host, QWidget* parent = nullptr);
  ~CDlgAddDev() override;

  bool Probing() const { return probing_; }

 public Q_SLOTS:
  // Starts the probe; the dialog closes with OK only when the device answers.
  void accept() override;
  // Ignored while a probe runs (Escape, the close button), since the answer is still awaited.
  void reject() override;

 Q_SIGNALS:
  // The probe has ended and its result has been handled (0: the device was added).
  void ProbeEnded(int result);

 private:
  struct WorkerLink;

  void SetProbing(bool probing);
  void OnProbeEnded(const DeviceRecordPtr& record, int result);

  std::unique_ptr<Ui::CDlgAddDev> ui_;
  AppSettings& settings_;
  std::shared_ptr<FlowHost> host_;
  std::shared_ptr<WorkerLink> link_;
  std::uint32_t address_ = 0;
  bool probing_ = false;
};

}  // namespace tavrel
