#include "ui/prompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <utility>

#include "lang/language.h"

namespace tavrel {
namespace {

bool testMode = false;
std::deque<QMessageBox::StandardButton> answers;
std::deque<QString> fileNames;
std::deque<Prompts::Shown> shown;

QString NextFileName() {
  if (fileNames.empty()) return {};
  QString name = fileNames.front();
  fileNames.pop_front();
  return name;
}

}  // namespace

QMessageBox::StandardButton Prompts::Message(QWidget* parent, const QString& text, const QString& caption,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
  if (testMode) {
    shown.push_back({text, caption, icon, buttons, defaultButton});
    if (!answers.empty()) {
      const auto answer = answers.front();
      answers.pop_front();
      return answer;
    }
    if (defaultButton != QMessageBox::NoButton) return defaultButton;
    return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
  }
  QMessageBox box(icon, caption, text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // The buttons speak the language file's language, whichever Qt translation is installed.
  static const std::pair<QMessageBox::StandardButton, const char*> kButtonKeys[] = {
      {QMessageBox::Ok, "IDS_BTN_OK"},
      {QMessageBox::Cancel, "IDS_BTN_CANCEL"},
      {QMessageBox::Yes, "IDS_BTN_YES"},
      {QMessageBox::No, "IDS_BTN_NO"}};
  for (const auto& [button, key] : kButtonKeys) {
    if (QAbstractButton* b = box.button(button)) b->setText(QString::fromStdString(LangText(key)));
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Prompts::OpenFileName(QWidget* parent, const QString& filter, const QString& defaultName) {
  if (testMode) return NextFileName();
  return QFileDialog::getOpenFileName(parent, QString(), defaultName, QtFilter(filter));
}

QString Prompts::SaveFileName(QWidget* parent, const QString& filter, const QString& defaultName) {
  if (testMode) return NextFileName();
  return QFileDialog::getSaveFileName(parent, QString(), defaultName, QtFilter(filter));
}

QString Prompts::PromptFilePath(QWidget* parent, bool open, const QString& title, const QString& initialName,
                                const QString& filter) {
  if (testMode) return NextFileName();
  QFileDialog dialog(parent, title, QString(), QtFilter(filter));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void Prompts::UseTestAnswers(bool on) {
  testMode = on;
  answers.clear();
  fileNames.clear();
  shown.clear();
}

void Prompts::QueueAnswer(QMessageBox::StandardButton button) { answers.push_back(button); }

void Prompts::QueueFileName(const QString& path) { fileNames.push_back(path); }

std::deque<Prompts::Shown>& Prompts::ShownMessages() { return shown; }

QString Prompts::QtFilter(const QString& classic) {
  const QStringList parts = classic.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const int paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0) name.truncate(paren);
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << name.trimmed() + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace tavrel
