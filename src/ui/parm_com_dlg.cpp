#include "ui/parm_com_dlg.h"

#include <QComboBox>
#include <QListWidget>

#include "protocol/device_record.h"
#include "ui/dialog_texts.h"
#include "ui/ui_parm_com_dlg.h"

namespace tavrel {

CDlgParmCom::CDlgParmCom(QWidget* parent) : CParamPage(parent), ui_(std::make_unique<Ui::CDlgParmCom>()) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  ShowMembers();
  connect(ui_->portList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    selectedPort_ = row;
    Fill(current_);
  });
  for (QComboBox* box : {ui_->baudRate, ui_->stopBits, ui_->parity}) {
    connect(box, &QComboBox::activated, this, &CDlgParmCom::OnSettingChosen);
  }
}

CDlgParmCom::~CDlgParmCom() = default;

void CDlgParmCom::OnSettingChosen() {
  TakeControls();
  if (!Writable(current_)) return;
  selectedPort_ = PortIndexRule(ui_->portList, PortCountOf(current_));
  Store(current_);
}

void CDlgParmCom::Fill(DeviceRecord* current) {
  current_ = current;
  filling_ = true;
  const PortParams* port = SelectPortLine(ui_->portList, current, selectedPort_);
  if (current == nullptr) {
    filling_ = false;
    return;
  }
  if (port != nullptr) {
    baud_ = port->ComBtv;
    dataLen_ = port->ComDataLen - kDataLenBase;
    stop_ = port->ComStop;
    parity_ = port->ComCheck;
  }
  ShowMembers();
  filling_ = false;
}

void CDlgParmCom::ShowMembers() {
  ShowListIndex(ui_->baudRate, baud_);
  ShowListIndex(ui_->dataLength, dataLen_);
  ShowListIndex(ui_->stopBits, stop_);
  ShowListIndex(ui_->parity, parity_);
}

void CDlgParmCom::TakeControls() {
  baud_ = ReadListIndex(ui_->baudRate, baud_);
  dataLen_ = ReadListIndex(ui_->dataLength, dataLen_);
  stop_ = ReadListIndex(ui_->stopBits, stop_);
  parity_ = ReadListIndex(ui_->parity, parity_);
}

int CDlgParmCom::Store(DeviceRecord* target) {
  TakeControls();
  if (target == nullptr) return 1;
  const int ports = PortCountOf(target);
  if (ports == 0) return 0;
  selectedPort_ = PortIndexRule(ui_->portList, ports);
  PortParams& port = target->Ports[static_cast<std::size_t>(selectedPort_)];
  port.ComBtv = static_cast<std::uint8_t>(baud_);
  port.ComDataLen = static_cast<std::uint8_t>(dataLen_ + kDataLenBase);
  port.ComStop = static_cast<std::uint8_t>(stop_);
  port.ComCheck = static_cast<std::uint8_t>(parity_);
  return 0;
}

}  // namespace tavrel
