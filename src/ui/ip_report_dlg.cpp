#include "ui/ip_report_dlg.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <array>

#include "app/flow_host.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "tools/report_port.h"
#include "ui/dialog_texts.h"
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

struct ColumnSpec {
  const char* heading;
  int width;
};
constexpr std::array<ColumnSpec, 6> kColumns{{
    {"IDS_NO", 50},
    {"IDS_DEV", 100},
    {"IDS_DEVIP", 120},
    {"IDS_DEVMAC", 130},
    {"IDS_DEVVER", 60},
    {"IDS_TIMES", 50},
}};

}  // namespace

CDlgIPReport::CDlgIPReport(QWidget* parent) : CDlgIPReport(HostOf(parent), parent) {}

CDlgIPReport::CDlgIPReport(std::shared_ptr<FlowHost> host, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgIPReport>()),
      host_(host ? std::move(host) : std::make_shared<NoLogHost>()),
      port_(LoadReportPort()),
      listener_(host_, [this](DeviceRecordPtr record) {
        QCoreApplication::postEvent(this, new IpReportEvent(std::move(record)));
      }) {
  ui_->setupUi(this);
  QTableWidget* list = ui_->reportList;
  list->setColumnCount(static_cast<int>(kColumns.size()));
  QStringList headings;
  for (const ColumnSpec& column : kColumns) headings << Text(column.heading);
  list->setHorizontalHeaderLabels(headings);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int i = 0; i < static_cast<int>(kColumns.size()); ++i) {
    list->setColumnWidth(i, kColumns[static_cast<std::size_t>(i)].width);
  }
  ApplyDialogTexts(this, kDialogId);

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

bool CDlgIPReport::event(QEvent* event) {
  if (static_cast<int>(event->type()) == WM_IP_REPORT) {
    OnReport(std::move(static_cast<IpReportEvent*>(event)->record));
    return true;
  }
  return QDialog::event(event);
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

void CDlgIPReport::OnClear() {
  table_.Clear();
  ui_->reportList->setRowCount(0);
}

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

void CDlgIPReport::OnReport(DeviceRecordPtr record) {
  const DeviceRecord& device = *record;
  const IpReportTable::Counted counted = table_.Add(record);
  const int row = static_cast<int>(counted.row);
  QTableWidget* list = ui_->reportList;
  if (!counted.isNew) {
    list->item(row, kCountColumn)->setText(QString::number(table_.Rows()[counted.row].count));
    return;
  }
  const std::array<QString, 6> texts{QString::number(row + 1),
                                     QString::fromStdString(device.DisplayName),
                                     QString::fromStdString(IpToText(device.CurrentIp)),
                                     QString::fromStdString(device.MacText()),
                                     QString::fromStdString(device.VersionText()),
                                     QStringLiteral("1")};
  list->insertRow(row);
  for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
    list->setItem(row, column, new QTableWidgetItem(texts[static_cast<std::size_t>(column)]));
  }
}

}  // namespace tavrel
