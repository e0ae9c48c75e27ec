#include "ui/ext_edit_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <string>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/ipv4_edit.h"
#include "ui/param_page.h"
#include "ui/ui_ext_edit_dlg.h"

namespace tavrel {
namespace {

constexpr std::string_view kSection = "ExtParm";
constexpr std::size_t kValueChars = 20;

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// The classic decimal conversion of a remembered value: blanks, an optional sign, digits; no
// digits give 0. The result wraps as the unsigned fields of the dialog do.
std::uint32_t LeadingDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
  }
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? 0u - result : result;
}

std::string Remembered(std::string_view key, std::string_view defaultValue) {
  return ProfileReadString(SettingsPath(), kSection, key, defaultValue, kValueChars);
}

}  // namespace

ExtEditValues CDlgExtEdit::RememberedValues() {
  ExtEditValues values;
  values.workMode = static_cast<int>(LeadingDecimal(Remembered("WorkType", "0")));
  values.remoteIp = TextToIp(Remembered("RemoteIp", "192.168.1.5"));
  values.localPort = LeadingDecimal(Remembered("LocalPort", "5000"));
  values.remotePort = LeadingDecimal(Remembered("RemotePort", "9000"));
  return values;
}

CDlgExtEdit::CDlgExtEdit(Mode mode, const ExtEditValues& values, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgExtEdit>()), values_(values) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  if (mode == kAdd) {
    setWindowTitle(Text("IDS_ADD_EXT"));
    ui_->okButton->setText(Text("IDS_ADD"));
    values_ = RememberedValues();
  } else {
    setWindowTitle(Text("IDS_MODIFY_EXT"));
    ui_->okButton->setText(Text("IDS_EDIT"));
  }
  ShowValues();
}

CDlgExtEdit::~CDlgExtEdit() = default;

void CDlgExtEdit::ShowValues() {
  ShowListIndex(ui_->workMode, values_.workMode);
  ui_->localPort->setText(QString::number(values_.localPort));
  ui_->remoteIp->SetAddress(values_.remoteIp);
  ui_->remotePort->setText(QString::number(values_.remotePort));
}

void CDlgExtEdit::accept() {
  const auto localPort = ddx::ReadUnsigned(ui_->localPort);
  if (!localPort) return;
  const auto remotePort = ddx::ReadUnsigned(ui_->remotePort);
  if (!remotePort) return;
  values_.workMode = ReadListIndex(ui_->workMode, values_.workMode);
  values_.localPort = *localPort;
  values_.remoteIp = ui_->remoteIp->Address();
  values_.remotePort = *remotePort;

  const auto path = SettingsPath();
  ProfileWriteString(path, kSection, "WorkType", std::to_string(values_.workMode));
  ProfileWriteString(path, kSection, "RemoteIp", IpToText(values_.remoteIp));
  ProfileWriteString(path, kSection, "LocalPort", std::to_string(values_.localPort));
  ProfileWriteString(path, kSection, "RemotePort", std::to_string(values_.remotePort));
  QDialog::accept();
}

}  // namespace tavrel
