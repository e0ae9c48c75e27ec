#include "ui/parm_net_dlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "protocol/device_record.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/ipv4_edit.h"
#include "ui/ui_parm_net_dlg.h"

namespace tavrel {
namespace {

constexpr long long kMaxReportTime = 99;

}  // namespace

CDlgParmNet::CDlgParmNet(QWidget* parent) : CParamPage(parent), ui_(std::make_unique<Ui::CDlgParmNet>()) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  ShowMembers();
  ApplyEnabling();
  connect(ui_->ipAllocType, &QComboBox::activated, this, [this](int index) {
    allocType_ = index;
    ApplyEnabling();
  });
  // Typing the device address stores at once, so the record follows the address being edited.
  connect(ui_->devIp, &Ipv4Edit::FieldChanged, this, [this] {
    if (Writable(current_)) Store(current_);
  });
}

CDlgParmNet::~CDlgParmNet() = default;

Ipv4Edit* CDlgParmNet::AddressField(Address which) const {
  Ipv4Edit* const fields[] = {ui_->devIp,      ui_->devIpMask,  ui_->devIpGate,
                              ui_->dnsServer1, ui_->dnsServer2, ui_->reportServerIp};
  return fields[which];
}

void CDlgParmNet::ApplyEnabling() {
  const bool isStatic = allocType_ == kStatic;
  // Devices with more than two ports take no DNS servers.
  const bool small = PortCountOf(current_) <= 2;
  ui_->devIp->setEnabled(isStatic);
  ui_->devIpMask->setEnabled(isStatic);
  ui_->devIpGate->setEnabled(isStatic);
  ui_->dnsServer1->setEnabled(isStatic && small);
  ui_->dnsServer2->setEnabled(isStatic && small);
}

void CDlgParmNet::Fill(DeviceRecord* current) {
  current_ = current;
  if (current == nullptr) return;
  allocType_ = current->IpAllocType;
  addresses_ = {current->DevIp,      current->DevIpMask,  current->DevIpGate,
                current->DnsServer1, current->DnsServer2, current->ReportServerIp};
  reportPort_ = current->ReportServerPort;
  reportTime_ = current->ReportServerTime;
  ApplyEnabling();
  ShowMembers();
}

void CDlgParmNet::ShowMembers() {
  ShowListIndex(ui_->ipAllocType, allocType_);
  for (std::size_t i = 0; i < kAddressCount; ++i) AddressField(static_cast<Address>(i))->SetAddress(addresses_[i]);
  ui_->reportServerPort->setText(QString::number(reportPort_));
  ui_->reportServerTime->setText(QString::number(reportTime_));
}

bool CDlgParmNet::TakeControls() {
  allocType_ = ReadListIndex(ui_->ipAllocType, allocType_);
  for (std::size_t i = 0; i < kAddressCount; ++i) addresses_[i] = AddressField(static_cast<Address>(i))->Address();
  const auto port = ddx::ReadUnsigned(ui_->reportServerPort);
  if (!port) return false;
  reportPort_ = *port;
  const auto time = ddx::ReadInRange(ui_->reportServerTime, 0, kMaxReportTime);
  if (!time) return false;
  reportTime_ = static_cast<std::uint32_t>(*time);
  return true;
}

int CDlgParmNet::Store(DeviceRecord* target) {
  if (target == nullptr) return 1;
  if (!TakeControls()) return 1;
  target->IpAllocType = static_cast<std::uint8_t>(allocType_);
  target->DevIp = addresses_[kDevIp];
  target->DevIpMask = addresses_[kMask];
  target->DevIpGate = addresses_[kGate];
  target->DnsServer1 = addresses_[kDns1];
  target->DnsServer2 = addresses_[kDns2];
  target->ReportServerIp = addresses_[kReportIp];
  target->ReportServerPort = static_cast<std::uint16_t>(reportPort_);
  target->ReportServerTime = static_cast<std::uint8_t>(reportTime_);
  return 0;
}

}  // namespace tavrel
