#include "ui/parm_ext_dlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "base/ipv4_text.h"
#include "lang/language.h"
#include "ui/layout_fit.h"
#include "ui/prompts.h"
#include "ui/ui_parm_ext_dlg.h"

namespace tavrel {
namespace {

constexpr int kMarkRole = Qt::UserRole;
constexpr std::uint8_t kErrWorkType = 3;
// Rows can be chosen but not ticked: Used is carried as the row's mark, not as a check box.
constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(kRowFlags);
  return item;
}

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

constexpr int kColumnCount = 5;
// Each column's heading and the width it starts with; a longer heading widens its column.
constexpr std::pair<const char*, int> kColumns[kColumnCount] = {{"IDS_USED", 50},
                                                                {"IDS_NET_PROTOCOL", 90},
                                                                {"IDS_LOCAL_PORT", 70},
                                                                {"IDS_REMOTE_IP", 100},
                                                                {"IDS_REMOTE_PORT", 70}};

QString WorkTypeName(std::uint8_t workType) {
  static const char* const kNames[] = {"TcpServer", "TcpClient", "UDP"};
  return workType < 3 ? QString::fromLatin1(kNames[workType]) : QStringLiteral("Err");
}

}  // namespace

CDlgParmExt::CDlgParmExt(QWidget* parent) : CParamPage(parent), ui_(std::make_unique<Ui::CDlgParmExt>()) {
  ui_->setupUi(this);
  QTableWidget* list = ui_->groupList;
  for (int column = 0; column < kColumnCount; ++column) list->setColumnWidth(column, kColumns[column].second);
  list->horizontalHeader()->setStretchLastSection(true);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  ApplyTexts();

  connect(ui_->addButton, &QPushButton::clicked, this, &CDlgParmExt::OnAdd);
  connect(ui_->modifyButton, &QPushButton::clicked, this, &CDlgParmExt::OnModify);
  connect(ui_->deleteButton, &QPushButton::clicked, this, &CDlgParmExt::OnDelete);
  connect(list, &QTableWidget::cellDoubleClicked, this, &CDlgParmExt::OnModify);
}

CDlgParmExt::~CDlgParmExt() = default;

void CDlgParmExt::ApplyTexts() {
  CParamPage::ApplyTexts();
  QTableWidget* list = ui_->groupList;
  QStringList headings;
  for (const auto& [key, width] : kColumns) headings << Text(key);
  list->setHorizontalHeaderLabels(headings);
  for (int row = 0; row < list->rowCount(); ++row) {
    if (QTableWidgetItem* used = list->item(row, 0)) used->setText(Text("IDS_USED"));
  }
  GrowColumnsToTexts(list);
}

ExtGroup CDlgParmExt::GroupFrom(const ExtEditValues& values, std::uint32_t used) {
  ExtGroup group;
  group.Used = used;
  group.WorkType = std::min(static_cast<std::uint8_t>(values.workMode), kErrWorkType);
  group.LocalPort = static_cast<std::uint16_t>(values.localPort);
  group.RemoteIp = values.remoteIp;
  group.RemotePort = static_cast<std::uint16_t>(values.remotePort);
  return group;
}

void CDlgParmExt::AppendRow(const ExtGroup& group, bool marked) {
  QTableWidget* list = ui_->groupList;
  const int row = list->rowCount();
  list->insertRow(row);
  rows_.push_back(group);
  QTableWidgetItem* used = Cell(Text("IDS_USED"));
  used->setData(kMarkRole, marked);
  list->setItem(row, 0, used);
  ShowRow(row);
}

void CDlgParmExt::ShowRow(int row) {
  const ExtGroup& group = rows_[static_cast<std::size_t>(row)];
  const QString cells[] = {WorkTypeName(group.WorkType), QString::number(group.LocalPort),
                           QString::fromStdString(IpToText(group.RemoteIp)), QString::number(group.RemotePort)};
  for (int column = 1; column < 5; ++column) ui_->groupList->setItem(row, column, Cell(cells[column - 1]));
}

bool CDlgParmExt::RowMarked(int row) const {
  const QTableWidgetItem* used = ui_->groupList->item(row, 0);
  return used != nullptr && used->data(kMarkRole).toBool();
}

int CDlgParmExt::SelectedRow() const {
  const QModelIndexList selected = ui_->groupList->selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void CDlgParmExt::SelectRow(int row) {
  QTableWidget* list = ui_->groupList;
  list->setCurrentCell(row, 0);
  list->selectRow(row);
  list->setFocus();
}

void CDlgParmExt::OnAdd() {
  if (ui_->groupList->rowCount() >= kMaxGroups) {
    Prompts::Message(window(), Text("IDS_MAX_EXT"), Text("IDS_REMIND"), QMessageBox::Information);
    return;
  }
  CDlgExtEdit editor(CDlgExtEdit::kAdd, {}, window());
  if (editor.exec() != QDialog::Accepted) return;
  AppendRow(GroupFrom(editor.Values(), 1), true);
  SelectRow(ui_->groupList->rowCount() - 1);
}

void CDlgParmExt::OnModify() {
  const int row = SelectedRow();
  if (row < 0) {
    Prompts::Message(window(), Text("IDS_SEL_ROW"), Text("IDS_REMIND"), QMessageBox::Information);
    return;
  }
  ExtGroup& group = rows_[static_cast<std::size_t>(row)];
  const ExtEditValues shown{group.WorkType, group.LocalPort, group.RemoteIp, group.RemotePort};
  CDlgExtEdit editor(CDlgExtEdit::kModify, shown, window());
  if (editor.exec() != QDialog::Accepted) return;
  group = GroupFrom(editor.Values(), group.Used);
  ShowRow(row);
  SelectRow(row);
}

void CDlgParmExt::OnDelete() {
  const int row = SelectedRow();
  if (row < 0) {
    Prompts::Message(window(), Text("IDS_SEL_DEL_ROW"), Text("IDS_REMIND"), QMessageBox::Information);
    return;
  }
  QTableWidget* list = ui_->groupList;
  const int rowsBefore = list->rowCount();
  rows_.erase(rows_.begin() + row);
  list->removeRow(row);
  if (rowsBefore > 1) {
    SelectRow(std::min(row, list->rowCount() - 1));
  } else {
    list->clearSelection();
  }
}

void CDlgParmExt::Fill(DeviceRecord* current) {
  current_ = current;
  ui_->groupList->setRowCount(0);
  rows_.clear();
  if (current == nullptr) return;
  for (const ExtGroup& group : current->ExtGroups) AppendRow(group, group.Used != 0);
}

int CDlgParmExt::Store(DeviceRecord* target) {
  if (target == nullptr) return 1;
  const int count = std::min(ui_->groupList->rowCount(), kMaxGroups);
  target->ExtGroups.clear();
  for (int row = 0; row < count; ++row) {
    ExtGroup& group = rows_[static_cast<std::size_t>(row)];
    group.Used = RowMarked(row) ? 1 : 0;
    target->ExtGroups.push_back(group);
  }
  return 0;
}

}  // namespace tavrel
