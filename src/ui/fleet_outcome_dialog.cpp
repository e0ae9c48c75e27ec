#include "ui/fleet_outcome_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"

namespace tavrel {
namespace {

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

QString SecondsText(std::chrono::milliseconds time) {
  const QString seconds = QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
  return QString::fromStdString(FormatText(LangText("IDS_FLEET_SECONDS"), {seconds.toStdString()}));
}

// A device that was left alone took no time and acknowledged nothing: its cells say so plainly.
bool Ran(const FleetOutcome& outcome) {
  return outcome.state != FleetState::kBusy && outcome.state != FleetState::kNotStarted;
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

FleetOutcomeDialog::FleetOutcomeDialog(const QString& title, const std::vector<DeviceRecordPtr>& records,
                                       const std::vector<FleetOutcome>& outcomes, int packets, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("fleetOutcomeDialog"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);

  int succeeded = 0;
  int busy = 0;
  for (const FleetOutcome& outcome : outcomes) {
    if (outcome.state == FleetState::kSucceeded) ++succeeded;
    if (outcome.state == FleetState::kBusy) ++busy;
  }
  const auto count = static_cast<std::int64_t>(outcomes.size());
  summary_ = new QLabel(QString::fromStdString(
                            FormatText(LangText("IDS_FLEET_WINDOW_SUMMARY"),
                                       {count, std::int64_t{succeeded}, count - succeeded - busy, std::int64_t{busy}})),
                        this);
  summary_->setObjectName(QStringLiteral("outcomeSummary"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  const int rows = static_cast<int>(std::min(records.size(), outcomes.size()));
  table_ = new QTableWidget(rows, kColumnCount, this);
  table_->setObjectName(QStringLiteral("outcomeTable"));
  table_->setAccessibleName(Text("IDS_ACC_FLEET_OUTCOMES"));
  table_->setHorizontalHeaderLabels({Text("IDS_NO"), Text("IDS_DEV"), Text("IDS_FLEET_COL_ADDRESS"),
                                     Text("IDS_FLEET_COL_OUTCOME"), Text("IDS_FLEET_COL_PACKETS"),
                                     Text("IDS_FLEET_COL_TIME")});
  table_->verticalHeader()->setVisible(false);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
  for (int row = 0; row < rows; ++row) {
    const DeviceRecord& record = *records[static_cast<std::size_t>(row)];
    const FleetOutcome& outcome = outcomes[static_cast<std::size_t>(row)];
    table_->setItem(row, kNumberColumn, Cell(QString::number(row + 1), kRight));
    table_->setItem(row, kNameColumn, Cell(QString::fromStdString(record.DisplayName)));
    table_->setItem(row, kAddressColumn, Cell(QString::fromStdString(IpToText(record.CurrentIp))));
    table_->setItem(row, kOutcomeColumn, Cell(QString::fromStdString(FleetOutcomeText(outcome))));
    const QString acknowledged =
        QStringLiteral("%1/%2").arg(FirmwarePacketsSent(outcome.progress, packets)).arg(packets);
    table_->setItem(row, kPacketsColumn, Cell(Ran(outcome) ? acknowledged : QStringLiteral("-"), kRight));
    table_->setItem(row, kTimeColumn, Cell(Ran(outcome) ? SecondsText(outcome.time) : QStringLiteral("-"), kRight));
  }
  table_->setColumnHidden(kPacketsColumn, packets <= 0);
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setText(Text("IDS_BTN_OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);

  // Wide enough for the columns as filled, up to a size that still fits a small screen.
  int width = table_->frameWidth() * 2 + 24;
  for (int c = 0; c < kColumnCount; ++c) {
    if (!table_->isColumnHidden(c)) width += table_->columnWidth(c);
  }
  const int height = table_->horizontalHeader()->sizeHint().height() + table_->verticalHeader()->length() +
                     table_->frameWidth() * 2 + 4;
  table_->setMinimumSize(std::min(width, 900), std::min(height, 420));
}

}  // namespace tavrel
