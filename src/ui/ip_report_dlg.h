#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tools/ip_report_listener.h"
#include "tools/ip_report_table.h"
#include "ui/ip_report_model.h"

namespace Ui {
class CDlgIPReport;
}

namespace tavrel {

class FlowHost;

// Plays the devices' IP report server: listens on the port of SysConfig.ini (ipReport/port)
// and lists every device that reports, one row per sender address with its count. However the
// dialog ends, the listening thread is stopped and waited for first, which takes at most one
// receive wait of the listener. The listening thread queues its reports in the model, and the
// dialog takes them into the list on a timer tick.
class CDlgIPReport : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 145;
  // Often enough that a report shows without a noticeable delay.
  static constexpr std::chrono::milliseconds kReportTick{50};
  // One tick takes at most this many reports, and stops earlier once its budget has passed, so
  // painting and the buttons get their turn between ticks even under a flood of senders.
  static constexpr std::size_t kReportsPerTick = 10000;
  static constexpr std::chrono::milliseconds kTickBudget{25};

  // Logs through the main window's host when the parent is the main window (or inside it).
  explicit CDlgIPReport(QWidget* parent = nullptr);
  CDlgIPReport(std::shared_ptr<FlowHost> host, QWidget* parent);
  ~CDlgIPReport() override;

  std::uint16_t ListeningPort() const { return port_; }
  bool Listening() const { return !listener_.Ended(); }
  const IpReportTable& Reports() const { return model_->Table(); }
  // The rows, and the queue the listening thread hands its reports to.
  IpReportModel& Model() { return *model_; }

 public Q_SLOTS:
  void done(int result) override;

 private:
  void OnSetPort();
  void OnStart();
  void OnStop();
  void OnClear();
  void OnExit();
  void OnReportTick();
  void SetListeningButtons(bool listening);

  std::unique_ptr<Ui::CDlgIPReport> ui_;
  std::shared_ptr<FlowHost> host_;
  IpReportModel* model_;  // a child of the dialog, so it outlives the listener below
  QTimer reportTimer_;
  std::uint16_t port_;
  IpReportListener listener_;  // last: its thread is stopped before the rest goes away
};

}  // namespace tavrel
