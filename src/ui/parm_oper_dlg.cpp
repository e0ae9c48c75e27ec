#include "ui/parm_oper_dlg.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>

#include "base/code_page.h"
#include "lang/language.h"
#include "protocol/device_record.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/ipv4_edit.h"
#include "ui/prompts.h"
#include "ui/ui_parm_oper_dlg.h"

namespace tavrel {
namespace {

constexpr std::uint32_t kLiveWhenEmpty = 30;
const QString kLivePutBack = QStringLiteral("30");

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// The server name in the device code page, cut at a whole character so that no half of a
// double-byte character reaches the device.
std::string DeviceTextPrefix(const QString& text, std::size_t maxBytes) {
  const std::string bytes = Utf8ToDevice(text.toStdString());
  std::size_t end = 0;
  while (end < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[end]);
    const std::size_t length = lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (end + length > maxBytes || end + length > bytes.size()) break;
    end += length;
  }
  return bytes.substr(0, end);
}

}  // namespace

CDlgParmOper::CDlgParmOper(QWidget* parent) : CParamPage(parent), ui_(std::make_unique<Ui::CDlgParmOper>()) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  ShowMembers();
  ApplyEnabling();
  ui_->liveTime->installEventFilter(this);

  connect(ui_->portList, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    selectedPort_ = row;
    Fill(current_);
  });
  const auto onListChosen = [this] {
    mode_ = ReadListIndex(ui_->workMode, mode_);
    serverType_ = ReadListIndex(ui_->serverType, serverType_);
    ApplyEnabling();
    StoreShownPort();
  };
  connect(ui_->workMode, &QComboBox::activated, this, onListChosen);
  connect(ui_->serverType, &QComboBox::activated, this, onListChosen);
  connect(ui_->liveTime, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_) {
      changedByFill_ = true;
      return;
    }
    if (current_ == nullptr) return;
    // An emptied field is being retyped: nothing is stored until it holds a number again.
    if (text.isEmpty()) {
      live_ = kLiveWhenEmpty;
      return;
    }
    StoreShownPort();
  });
  for (QLineEdit* box : {ui_->maxLink, ui_->localPort, ui_->serverPort}) {
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
      // An emptied number is being retyped; the store of the page set still refuses it if left so.
      if (!filling_ && text.isEmpty()) return;
      OnFieldChanged();
    });
  }
  connect(ui_->serverName, &QLineEdit::textChanged, this, &CDlgParmOper::OnFieldChanged);
  connect(ui_->serverIp, &Ipv4Edit::FieldChanged, this, &CDlgParmOper::OnFieldChanged);
}

CDlgParmOper::~CDlgParmOper() = default;

void CDlgParmOper::OnFieldChanged() {
  if (filling_) {
    changedByFill_ = true;
    return;
  }
  StoreShownPort();
}

void CDlgParmOper::StoreShownPort() {
  if (!Writable(current_)) return;
  selectedPort_ = PortIndexRule(ui_->portList, PortCountOf(current_));
  Store(current_);
}

bool CDlgParmOper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->liveTime && event->type() == QEvent::FocusOut && ui_->liveTime->text().isEmpty() &&
      !warningEmptyLive_) {
    // The box takes the focus from the field; the guard keeps that from warning twice.
    warningEmptyLive_ = true;
    Prompts::Message(window(), Text("IDS_TCP_ALIVE_ERR"), Text("IDS_REMIND"), QMessageBox::Warning);
    ui_->liveTime->setText(kLivePutBack);
    warningEmptyLive_ = false;
  }
  return CParamPage::eventFilter(watched, event);
}

void CDlgParmOper::ApplyEnabling() {
  if (mode_ < kTcpServer || mode_ > kUdp) return;
  const bool server = mode_ == kTcpServer;
  // Devices with more than two ports cannot reach a server by name.
  const bool small = PortCountOf(current_) <= 2;
  ui_->liveTime->setEnabled(mode_ != kUdp);
  ui_->maxLink->setEnabled(false);
  ui_->localPort->setEnabled(true);
  ui_->serverType->setEnabled(!server && small);
  ui_->serverName->setEnabled(!server && serverType_ == kServerByName && small);
  ui_->serverIp->setEnabled(!server && serverType_ == kServerByAddress);
  ui_->serverPort->setEnabled(!server);
}

void CDlgParmOper::Fill(DeviceRecord* current) {
  current_ = current;
  filling_ = true;
  changedByFill_ = false;
  const PortParams* port = SelectPortLine(ui_->portList, current, selectedPort_);
  if (current == nullptr) {
    filling_ = false;
    return;
  }
  if (port != nullptr) {
    mode_ = port->ComNetMode;
    live_ = port->ComNetLive;
    maxLink_ = port->ComNetMaxLink;
    localPort_ = port->ComNetPort;
    serverType_ = port->ComNetServerType;
    serverName_ = QString::fromStdString(DeviceFieldToUtf8(port->ComNetSerhttp.data(), kServerNameBytes));
    serverIp_ = port->ComNetServerIp;
    serverPort_ = port->ComNetServerPort;
  }
  ApplyEnabling();
  ShowMembers();
  filling_ = false;
  // A field whose text the fill changed stores the port once, after every field shows it, so
  // that the store never mixes this port's values with the last port's.
  if (changedByFill_) {
    changedByFill_ = false;
    StoreShownPort();
  }
}

void CDlgParmOper::ShowMembers() {
  ShowListIndex(ui_->workMode, mode_);
  ui_->liveTime->setText(QString::number(live_));
  ui_->maxLink->setText(QString::number(maxLink_));
  ui_->localPort->setText(QString::number(localPort_));
  ShowListIndex(ui_->serverType, serverType_);
  ui_->serverName->setText(serverName_);
  ui_->serverIp->SetAddress(serverIp_);
  ui_->serverPort->setText(QString::number(serverPort_));
}

bool CDlgParmOper::TakeControls() {
  mode_ = ReadListIndex(ui_->workMode, mode_);
  const auto live = ddx::ReadInRange(ui_->liveTime, 0, 255);
  if (!live) return false;
  live_ = static_cast<std::uint32_t>(*live);
  const auto maxLink = ddx::ReadInRange(ui_->maxLink, 0, 255);
  if (!maxLink) return false;
  maxLink_ = static_cast<std::uint32_t>(*maxLink);
  const auto localPort = ddx::ReadInRange(ui_->localPort, 0, 65535);
  if (!localPort) return false;
  localPort_ = static_cast<std::uint32_t>(*localPort);
  serverType_ = ReadListIndex(ui_->serverType, serverType_);
  serverName_ = ui_->serverName->text();
  serverIp_ = ui_->serverIp->Address();
  const auto serverPort = ddx::ReadInRange(ui_->serverPort, 0, 65535);
  if (!serverPort) return false;
  serverPort_ = static_cast<std::uint32_t>(*serverPort);
  return true;
}

bool CDlgParmOper::CheckKeepAlive() {
  // A UDP port keeps no connection alive: its field is disabled and not checked.
  if (mode_ == kUdp) return true;
  if (live_ >= kMinLive && live_ <= kMaxLive) return true;
  PutBackKeepAlive();
  return false;
}

void CDlgParmOper::PutBackKeepAlive() {
  ui_->liveTime->setFocus();
  Prompts::Message(window(), Text("IDS_TCP_ALIVE_ERR"), Text("IDS_REMIND"), QMessageBox::Warning);
  ui_->liveTime->setText(kLivePutBack);
  ui_->liveTime->selectAll();
}

int CDlgParmOper::Store(DeviceRecord* target) {
  if (!TakeControls()) return 1;
  if (!CheckKeepAlive()) return 1;
  if (target == nullptr) return 1;
  const int ports = PortCountOf(target);
  if (ports == 0) return 0;
  selectedPort_ = PortIndexRule(ui_->portList, ports);
  PortParams& port = target->Ports[static_cast<std::size_t>(selectedPort_)];
  port.ComNetMode = static_cast<std::uint8_t>(mode_);
  port.ComNetLive = static_cast<std::uint8_t>(live_);
  port.ComNetMaxLink = static_cast<std::uint8_t>(maxLink_);
  port.ComNetPort = static_cast<std::uint16_t>(localPort_);
  port.ComNetServerType = static_cast<std::uint8_t>(serverType_);
  const std::string name = DeviceTextPrefix(serverName_, kServerNameBytes);
  port.ComNetSerhttp.fill(0);
  std::copy(name.begin(), name.end(), port.ComNetSerhttp.begin());
  port.ComNetServerIp = serverIp_;
  port.ComNetServerPort = static_cast<std::uint16_t>(serverPort_);
  return 0;
}

}  // namespace tavrel
