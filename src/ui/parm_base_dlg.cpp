#include "ui/parm_base_dlg.h"

#include <QLineEdit>
#include <QRadioButton>

#include "lang/language.h"
#include "protocol/device_record.h"
#include "ui/dialog_texts.h"
#include "ui/prompts.h"
#include "ui/ui_parm_base_dlg.h"

namespace tavrel {
namespace {

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

}  // namespace

CDlgParmBase::CDlgParmBase(const std::atomic<int>& allowMacChange, QWidget* parent)
    : CParamPage(parent), ui_(std::make_unique<Ui::CDlgParmBase>()), allowMacChange_(allowMacChange) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  const int macWidth = fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 8;
  for (int i = 0; i < 6; ++i) MacField(i)->setFixedWidth(macWidth);
  ShowResetKey();
  ApplyMacPermission();
  macTimer_.setInterval(100);
  connect(&macTimer_, &QTimer::timeout, this, &CDlgParmBase::ApplyMacPermission);
  macTimer_.start();
}

CDlgParmBase::~CDlgParmBase() = default;

QLineEdit* CDlgParmBase::MacField(int index) const {
  QLineEdit* const fields[] = {ui_->mac0, ui_->mac1, ui_->mac2, ui_->mac3, ui_->mac4, ui_->mac5};
  return fields[index];
}

void CDlgParmBase::ApplyMacPermission() {
  const bool allowed = allowMacChange_.load() != 0;
  for (int i = 0; i < 6; ++i) MacField(i)->setEnabled(allowed);
}

std::optional<std::uint8_t> CDlgParmBase::ParseMacByte(const QString& text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  int value = 0;
  int digits = 0;
  for (; i < text.size() && digits < 2; ++i, ++digits) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

void CDlgParmBase::Fill(DeviceRecord* current) {
  current_ = current;
  if (current == nullptr) {
    ui_->name->clear();
    ui_->version->clear();
    for (int i = 0; i < 6; ++i) MacField(i)->clear();
    return;
  }
  mac_ = current->DevMac;
  resetKey_ = current->ResEnable <= 1 ? current->ResEnable : -1;
  ui_->name->setText(QString::fromStdString(current->DisplayName));
  ui_->version->setText(QString::fromStdString(current->VersionText()));
  ShowMembers();
}

void CDlgParmBase::ShowMembers() {
  for (int i = 0; i < 6; ++i) {
    MacField(i)->setText(
        QStringLiteral("%1").arg(mac_[static_cast<std::size_t>(i)], 2, 16, QLatin1Char('0')).toUpper());
  }
  ShowResetKey();
}

void CDlgParmBase::ShowResetKey() {
  // Exclusive radio buttons cannot be cleared while exclusive, and a code other than 0 or 1
  // must show neither.
  for (QRadioButton* button : {ui_->resetEnable, ui_->resetDisable}) button->setAutoExclusive(false);
  ui_->resetEnable->setChecked(resetKey_ == 0);
  ui_->resetDisable->setChecked(resetKey_ == 1);
  for (QRadioButton* button : {ui_->resetEnable, ui_->resetDisable}) button->setAutoExclusive(true);
}

bool CDlgParmBase::TakeControls() {
  std::array<std::uint8_t, 6> mac{};
  for (int i = 0; i < 6; ++i) {
    const auto byte = ParseMacByte(MacField(i)->text());
    if (!byte) {
      Prompts::Message(window(), QString::fromStdString(LangText("IDS_DDX_HEX_BYTE")), QStringLiteral("Tavrel"),
                       QMessageBox::Warning);
      MacField(i)->setFocus();
      MacField(i)->selectAll();
      return false;
    }
    mac[static_cast<std::size_t>(i)] = *byte;
  }
  mac_ = mac;
  resetKey_ = ui_->resetEnable->isChecked() ? 0 : ui_->resetDisable->isChecked() ? 1 : -1;
  return true;
}

int CDlgParmBase::Store(DeviceRecord* target) {
  if (target == nullptr) return 1;
  if (!TakeControls()) return 1;
  // The name and version boxes cannot be edited, and the name box may show an alias from the
  // remark file: the device keeps its own name and version bytes.
  target->DevMac = mac_;
  target->ResEnable = static_cast<std::uint8_t>(resetKey_ < 0 ? kNoResetKey : resetKey_);
  return 0;
}

}  // namespace tavrel
