#include "ui/ip_report_dlg.h"

#include <QHeaderView>
#include <QTableView>
#include <array>

#include "app/flow_host.h"
#include "lang/language.h"
#include "tools/report_port.h"
#include "ui/dialog_texts.h"
#include "ui/layout_fit.h"
#include "ui/port_edit_dlg.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_ip_report_dlg.h"

namespace tavrel {
namespace {

// Without a main window there is no log to write to.
class NoLogHost : public FlowHost {
 public:
  void PostLog(const std::string&, int) override {}
  void PostProgressRange(int, int) override {}
  void PostProgress(int) override {}
  void PostDeviceUpdate(std::shared_ptr<DeviceRecord>) override {}
  int ShowMessage(const std::string&, const std::string&, int) override { return 0; }
  void PostSearchEnded() override {}
};

std::shared_ptr<FlowHost> HostOf(QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (auto* window = qobject_cast<CTavrelDlg*>(widget)) return window->Host();
  }
  return std::make_shared<NoLogHost>();
}

QString Text(const char* key) { return QString::fromStdString(LangText(key)); }

constexpr std::array<int, IpReportModel::kColumnCount> kColumnWidths{50, 100, 120, 130, 60, 50};

}  // namespace

CDlgIPReport::CDlgIPReport(QWidget* parent) : CDlgIPReport(HostOf(parent), parent) {}

CDlgIPReport::CDlgIPReport(std::shared_ptr<FlowHost> host, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgIPReport>()),
      host_(host ? std::move(host) : std::make_shared<NoLogHost>()),
      model_(new IpReportModel(this)),
      port_(LoadReportPort()),
      listener_(host_, [model = model_](DeviceRecordPtr record) { model->Queue(std::move(record)); }) {
  ui_->setupUi(this);
  QTableView* list = ui_->reportList;
  list->setModel(model_);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Every row is one line high, so the view never measures rows, however many there are.
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  for (int i = 0; i < IpReportModel::kColumnCount; ++i) {
    list->setColumnWidth(i, kColumnWidths[static_cast<std::size_t>(i)]);
  }
  GrowColumnsToHeadings(list);
  ApplyDialogTexts(this, kDialogId);

  reportTimer_.setInterval(kReportTick);
  connect(&reportTimer_, &QTimer::timeout, this, &CDlgIPReport::OnReportTick);
  reportTimer_.start();

  connect(ui_->setPortButton, &QPushButton::clicked, this, &CDlgIPReport::OnSetPort);
  connect(ui_->startButton, &QPushButton::clicked, this, &CDlgIPReport::OnStart);
  connect(ui_->stopButton, &QPushButton::clicked, this, &CDlgIPReport::OnStop);
  connect(ui_->clearButton, &QPushButton::clicked, this, &CDlgIPReport::OnClear);
  connect(ui_->exitButton, &QPushButton::clicked, this, &CDlgIPReport::OnExit);
}

CDlgIPReport::~CDlgIPReport() { listener_.StopAndWait(); }

void CDlgIPReport::done(int result) {
  listener_.StopAndWait();
  QDialog::done(result);
}

void CDlgIPReport::OnSetPort() {
  CDlgPortEdit dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  port_ = dialog.Port();
  SaveReportPort(port_);
}

void CDlgIPReport::OnStart() {
  if (!listener_.Start(port_)) {
    Prompts::Message(this, Text("IDS_SOCK_INIT_ERR"), Text("IDS_REMIND"), QMessageBox::Warning);
    return;
  }
  SetListeningButtons(true);
}

void CDlgIPReport::OnStop() {
  // The thread sees the flag within one receive wait; a Start meanwhile waits for it.
  listener_.RequestStop();
  SetListeningButtons(false);
}

void CDlgIPReport::OnClear() { model_->Clear(); }

void CDlgIPReport::OnExit() {
  listener_.StopAndWait();
  reject();
}

void CDlgIPReport::SetListeningButtons(bool listening) {
  ui_->setPortButton->setEnabled(!listening);
  ui_->startButton->setEnabled(!listening);
  ui_->clearButton->setEnabled(true);
  ui_->exitButton->setEnabled(true);
}

void CDlgIPReport::OnReportTick() { model_->TakeQueued(kReportsPerTick, kTickBudget); }

}  // namespace tavrel
