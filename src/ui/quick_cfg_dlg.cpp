#include "ui/quick_cfg_dlg.h"

#include "lang/language.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/prompts.h"
#include "ui/ui_quick_cfg_dlg.h"

namespace tavrel {
namespace {

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// A list showing no line (the device sent an index it does not have) gives back what it was
// filled with, rather than an index of -1.
int ReadIndex(const QComboBox* box, int shown) { return box->currentIndex() >= 0 ? box->currentIndex() : shown; }

}  // namespace

CDlgQuickCfg::CDlgQuickCfg(DeviceRecord& record, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgQuickCfg>()), record_(record) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  ui_->addressType->clear();
  ui_->addressType->addItems({Text("IDS_COM_1_4_V0"), Text("IDS_COM_1_4_V1")});

  values_ = QuickConfigFromRecord(record_);
  if (record_.Ports.empty()) values_.serialBase = false;
  ShowValues();
  ApplyEnabling();

  for (QGroupBox* group : {ui_->networkGroup, ui_->serialBaseGroup, ui_->serialNetGroup}) {
    connect(group, &QGroupBox::toggled, this, [this] { ApplyEnabling(); });
  }
  connect(ui_->peerPortStepping, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  connect(ui_->workMode, &QComboBox::currentIndexChanged, this, [this] { ApplyEnabling(); });
}

CDlgQuickCfg::~CDlgQuickCfg() = default;

void CDlgQuickCfg::ShowValues() {
  const QuickConfigValues& v = values_;
  ui_->networkGroup->setChecked(v.network);
  ui_->devIp->setText(QString::fromStdString(v.devIp));
  ui_->devIpMask->setText(QString::fromStdString(v.devIpMask));
  ui_->devIpGate->setText(QString::fromStdString(v.devIpGate));
  ui_->dnsServer1->setText(QString::fromStdString(v.dnsServer1));
  ui_->dnsServer2->setText(QString::fromStdString(v.dnsServer2));

  ui_->serialBaseGroup->setChecked(v.serialBase);
  ui_->baudRate->setCurrentIndex(v.baudIndex);
  ui_->dataLength->setCurrentIndex(0);
  ui_->stopBits->setCurrentIndex(v.stopIndex);
  ui_->parity->setCurrentIndex(v.parityIndex);

  ui_->serialNetGroup->setChecked(v.serialNet);
  ui_->workMode->setCurrentIndex(v.workMode);
  ui_->localPort->setText(QString::number(v.localPort));
  ui_->localPortStepping->setChecked(v.localPortStepping);
  ui_->localPortStep->setText(QString::number(v.localPortStep));
  ui_->addressType->setCurrentIndex(v.addressType);
  ui_->peerAddress->setText(QString::fromStdString(v.peerAddress));
  ui_->peerAddressStepping->setChecked(v.peerAddressStepping);
  ui_->peerAddressStep->setText(QString::number(v.peerAddressStep));
  ui_->peerPort->setText(QString::number(v.peerPort));
  ui_->peerPortStepping->setChecked(v.peerPortStepping);
  ui_->peerPortStep->setText(QString::number(v.peerPortStep));
}

bool CDlgQuickCfg::ReadControls() {
  // Numbers first, in the order the user meets them, so nothing is taken when one is refused.
  const auto localPort = ddx::ReadUnsigned(ui_->localPort);
  if (!localPort) return false;
  const auto localPortStep = ddx::ReadInteger(ui_->localPortStep);
  if (!localPortStep) return false;
  const auto peerAddressStep = ddx::ReadInteger(ui_->peerAddressStep);
  if (!peerAddressStep) return false;
  const auto peerPort = ddx::ReadUnsigned(ui_->peerPort);
  if (!peerPort) return false;
  const auto peerPortStep = ddx::ReadInteger(ui_->peerPortStep);
  if (!peerPortStep) return false;

  QuickConfigValues& v = values_;
  v.network = ui_->networkGroup->isChecked();
  v.devIp = ui_->devIp->text().toStdString();
  v.devIpMask = ui_->devIpMask->text().toStdString();
  v.devIpGate = ui_->devIpGate->text().toStdString();
  v.dnsServer1 = ui_->dnsServer1->text().toStdString();
  v.dnsServer2 = ui_->dnsServer2->text().toStdString();
  v.serialBase = ui_->serialBaseGroup->isChecked() && !record_.Ports.empty();
  v.baudIndex = ReadIndex(ui_->baudRate, v.baudIndex);
  v.stopIndex = ReadIndex(ui_->stopBits, v.stopIndex);
  v.parityIndex = ReadIndex(ui_->parity, v.parityIndex);
  v.serialNet = ui_->serialNetGroup->isChecked() && !record_.Ports.empty();
  v.workMode = ReadIndex(ui_->workMode, v.workMode);
  v.localPort = *localPort;
  v.localPortStepping = ui_->localPortStepping->isChecked();
  v.localPortStep = *localPortStep;
  v.addressType = ReadIndex(ui_->addressType, v.addressType);
  v.peerAddress = ui_->peerAddress->text().toStdString();
  v.peerAddressStepping = ui_->peerAddressStepping->isChecked();
  v.peerAddressStep = *peerAddressStep;
  v.peerPort = *peerPort;
  v.peerPortStepping = ui_->peerPortStepping->isChecked();
  v.peerPortStep = *peerPortStep;
  return true;
}

void CDlgQuickCfg::ApplyEnabling() {
  const bool hasPorts = !record_.Ports.empty();
  const bool network = ui_->networkGroup->isChecked();
  const bool serialBase = ui_->serialBaseGroup->isChecked() && hasPorts;
  const bool serialNet = ui_->serialNetGroup->isChecked() && hasPorts;
  const bool multi = MultiPort();
  const int workMode = ui_->workMode->currentIndex();
  const int addressType = ui_->addressType->currentIndex();

  ui_->serialBaseGroup->setEnabled(hasPorts);
  ui_->serialNetGroup->setEnabled(hasPorts);

  for (QWidget* w : {static_cast<QWidget*>(ui_->devIp), static_cast<QWidget*>(ui_->devIpMask),
                     static_cast<QWidget*>(ui_->devIpGate)}) {
    w->setEnabled(network);
  }
  // The DNS servers are shown for reference only; the network page edits them.
  ui_->dnsServer1->setEnabled(false);
  ui_->dnsServer2->setEnabled(false);

  ui_->baudRate->setEnabled(serialBase);
  ui_->stopBits->setEnabled(serialBase);
  ui_->parity->setEnabled(serialBase);
  ui_->dataLength->setEnabled(false);

  ui_->workMode->setEnabled(serialNet);
  ui_->localPort->setEnabled(serialNet);
  ui_->addressType->setEnabled(false);
  ui_->peerAddress->setEnabled(serialNet && workMode > 0);
  ui_->peerPort->setEnabled(serialNet && workMode > 0);
  // The local port always steps on a multi-port device: its box only shows that.
  ui_->localPortStepping->setEnabled(false);
  ui_->localPortStep->setEnabled(serialNet && multi);
  ui_->peerPortStepping->setEnabled(serialNet && multi && workMode != 0);
  ui_->peerPortStep->setEnabled(serialNet && multi && ui_->peerPortStepping->isChecked() && workMode != 0);
  ui_->peerAddressStepping->setEnabled(serialNet && multi && workMode > 0 && addressType == 0);
  ui_->peerAddressStep->setEnabled(serialNet && multi && addressType == 0 && workMode != 0);
}

void CDlgQuickCfg::accept() {
  // The reminder comes first, also when an entry then turns out invalid.
  Prompts::Message(this, Text("IDS_QUICK_REMIND"), Text("IDS_REMIND"), QMessageBox::Information);
  if (!ReadControls()) return;
  ApplyQuickConfig(record_, values_);
  QDialog::accept();
}

}  // namespace tavrel
