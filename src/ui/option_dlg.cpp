#include "ui/option_dlg.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/paths.h"
#include "base/secure_memory.h"
#include "lang/builtin_language.h"
#include "lang/language.h"
#include "ui/dialog_texts.h"
#include "ui/layout_fit.h"
#include "ui/prompts.h"
#include "ui/qt_translation.h"
#include "ui/ui_option_dlg.h"

namespace tavrel {
namespace {

constexpr std::size_t kMaxListedNameChars = 99;
constexpr std::size_t kMaxRecordedNameChars = 999;
constexpr int kShownPasswordChars = 19;

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// Overwrites the password where the box keeps it before emptying the box, since emptying alone
// frees the text as it is. `text` shares the box's own buffer; a literal's text (no buffer of
// its own) holds nothing typed and is left alone.
void WipePasswordBox(QLineEdit* box) {
  QString text = box->text();
  if (!text.isEmpty() && text.data_ptr().isMutable()) {
    SecureClear(const_cast<QChar*>(text.constData()), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  }
  box->clear();
}

}  // namespace

CDlgOption::CDlgOption(AppSettings& settings, std::function<void()> applyMainTexts, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgOption>()),
      settings_(settings),
      applyMainTexts_(std::move(applyMainTexts)) {
  ui_->setupUi(this);
  LoadSettings(settings_);
  ui_->allowParamChange->setChecked(settings_.allowParamChange != 0);
  ui_->allowMacChange->setChecked(settings_.allowMacChange != 0);
  ui_->unlockPassword->setText(QString::fromStdString(settings_.unlockPassword));
  FillLanguages();
  ApplyTexts();

  // The permissions are adjusted on the user's clicks only, so that the dialog never leaves MAC
  // changes allowed with parameter changes forbidden; stored values are shown as they are.
  connect(ui_->allowMacChange, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked) ui_->allowParamChange->setChecked(true);
  });
  connect(ui_->allowParamChange, &QCheckBox::clicked, this, [this](bool checked) {
    if (!checked) ui_->allowMacChange->setChecked(false);
  });
  connect(ui_->showPassword, &QCheckBox::toggled, this,
          [this](bool shown) { ui_->unlockPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
  // Connected after the list is filled, so that only a change of selection switches languages.
  connect(ui_->languageList, &QComboBox::currentIndexChanged, this, &CDlgOption::OnLanguageChanged);
}

CDlgOption::~CDlgOption() { WipePasswordBox(ui_->unlockPassword); }

void CDlgOption::FillLanguages() {
  QStringList names;
  for (const LanguageChoice& choice : ListLanguages()) {
    names << QString::fromStdString(Utf8Prefix(choice.displayName, kMaxListedNameChars));
  }
  // A sorted list box orders without regard to case; equal names keep their file order.
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  ui_->languageList->addItems(names);

  const QString recorded = QString::fromStdString(
      ProfileReadString(SettingsPath(), "Setting", "Language", kBuiltinLanguageName, kMaxRecordedNameChars));
  const auto match = std::find_if(names.cbegin(), names.cend(),
                                  [&](const QString& name) { return name.startsWith(recorded, Qt::CaseInsensitive); });
  ui_->languageList->setCurrentIndex(match == names.cend() ? -1 : static_cast<int>(match - names.cbegin()));
}

void CDlgOption::OnLanguageChanged(int index) {
  if (index < 0) return;
  SelectLanguage(ui_->languageList->itemText(index).toStdString());
  ApplyQtTranslation();
  if (applyMainTexts_) applyMainTexts_();
  ApplyTexts();
  update();
}

void CDlgOption::ApplyTexts() {
  ApplyDialogTexts(this, kDialogId);
  // The template pads this label with a blank to line it up; the layout aligns it here.
  ui_->languageLabel->setText(ui_->languageLabel->text().trimmed());
  // The box shows every character a stored password keeps (19), masked or shown, whatever
  // room the labels of the language in use take.
  ShowWholeChars(ui_->unlockPassword, kShownPasswordChars);
  layout()->activate();
  adjustSize();
}

void CDlgOption::accept() {
  settings_.allowParamChange = ui_->allowParamChange->isChecked() ? 1 : 0;
  settings_.allowMacChange = ui_->allowMacChange->isChecked() ? 1 : 0;
  QByteArray typed = ui_->unlockPassword->text().toUtf8();
  AssignSecret(settings_.unlockPassword, std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
  SecureClear(typed.data(), static_cast<std::size_t>(typed.size()));
  // The values stay in force in memory either way; the user must know they are not on disk.
  if (!SaveSettings(settings_)) {
    Prompts::Message(this, Text("IDS_SETTINGS_NOT_SAVED"), Text("IDS_REMIND"), QMessageBox::Warning);
  }
  QDialog::accept();
}

}  // namespace tavrel
