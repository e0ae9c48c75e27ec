#pragma once

#include <QDialog>
#include <QEvent>
#include <cstdint>
#include <memory>

#include "protocol/device_record.h"
#include "tools/ip_report_listener.h"
#include "tools/ip_report_table.h"
#include "ui/window_events.h"

namespace Ui {
class CDlgIPReport;
}

namespace tavrel {

class FlowHost;

// What the listening thread posts to the dialog for every report (WM_IP_REPORT).
struct IpReportEvent : QEvent {
  explicit IpReportEvent(DeviceRecordPtr r) : QEvent(static_cast<Type>(WM_IP_REPORT)), record(std::move(r)) {}
  DeviceRecordPtr record;
};

// Plays the devices' IP report server: listens on the port of SysConfig.ini (ipReport/port)
// and lists every device that reports, one row per sender address with its count. However the
// dialog ends, the listening thread is stopped and waited for first, which takes at most one
// receive wait of the listener.
class CDlgIPReport : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 145;
  enum Column { kNumberColumn, kNameColumn, kAddressColumn, kMacColumn, kVersionColumn, kCountColumn };

  // Logs through the main window's host when the parent is the main window (or inside it).
  explicit CDlgIPReport(QWidget* parent = nullptr);
  CDlgIPReport(std::shared_ptr<FlowHost> host, QWidget* parent);
  ~CDlgIPReport() override;

  std::uint16_t ListeningPort() const { return port_; }
  bool Listening() const { return !listener_.Ended(); }
  const IpReportTable& Reports() const { return table_; }

 public Q_SLOTS:
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void OnSetPort();
  void OnStart();
  void OnStop();
  void OnClear();
  void OnExit();
  void OnReport(DeviceRecordPtr record);
  void SetListeningButtons(bool listening);

  std::unique_ptr<Ui::CDlgIPReport> ui_;
  std::shared_ptr<FlowHost> host_;
  IpReportTable table_;
  std::uint16_t port_;
  IpReportListener listener_;  // last: its thread is stopped before the rest goes away
};

}  // namespace tavrel
