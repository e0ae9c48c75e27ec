#include "ui/param_page.h"

#include <QComboBox>
#include <QListWidget>

#include "protocol/device_record.h"
#include "ui/dialog_texts.h"

namespace tavrel {

void CParamPage::ApplyTexts() { ApplyDialogTexts(this, DialogId()); }

bool CParamPage::Writable(const DeviceRecord* record) { return record != nullptr && !record->busy; }

int CParamPage::PortCountOf(const DeviceRecord* record) {
  return record == nullptr ? 0 : static_cast<int>(record->Ports.size());
}

void ShowListIndex(QComboBox* box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

int ReadListIndex(const QComboBox* box, int shownIndex) {
  const int index = box->currentIndex();
  return index >= 0 ? index : shownIndex;
}

const PortParams* SelectPortLine(QListWidget* list, const DeviceRecord* current, int& selectedPort) {
  if (current == nullptr) {
    list->clear();
    return nullptr;
  }
  const int ports = static_cast<int>(current->Ports.size());
  ShowPortLines(list, ports);
  if (selectedPort < 0 || selectedPort >= ports) selectedPort = 0;
  if (ports == 0) return nullptr;
  list->setCurrentRow(selectedPort);
  return &current->Ports[static_cast<std::size_t>(selectedPort)];
}

void ShowPortLines(QListWidget* list, int ports) {
  if (list->count() == ports) return;
  list->clear();
  for (int i = 0; i < ports; ++i) {
    auto* line = new QListWidgetItem(QStringLiteral("COM%1").arg(i + 1), list);
    line->setData(Qt::UserRole, i);
  }
}

int PortIndexRule(const QListWidget* list, int ports) {
  const int row = list->currentRow();
  return row >= 0 && row < ports ? row : 0;
}

}  // namespace tavrel
