#include "ui/dialog_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <string>

#include "base/text_format.h"
#include "lang/language.h"

namespace tavrel {
namespace {

void SetControlText(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
    rich->setPlainText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable()) {
    combo->setEditText(text);
  }
}

// A text a template names by key (dynamic property `property`), filled with the control's
// "keyArg" number when it has one; nullopt when the control names no key.
std::optional<QString> KeyedText(const QWidget* widget, const char* property) {
  const QVariant key = widget->property(property);
  if (!key.isValid()) return std::nullopt;
  std::string text = LangText(key.toString().toStdString());
  if (const QVariant arg = widget->property("keyArg"); arg.isValid()) {
    text = FormatText(text, {std::int64_t{arg.toInt()}});
  }
  return QString::fromStdString(text);
}

// Texts outside the IDD keys (controls without a number, tooltips, names for screen readers)
// are named by IDS_ keys in the template, so that they follow the language too.
void ApplyKeyedTexts(QWidget* widget) {
  if (const auto text = KeyedText(widget, "textKey")) SetControlText(widget, *text);
  if (const auto tip = KeyedText(widget, "toolTipKey")) widget->setToolTip(*tip);
  if (const auto name = KeyedText(widget, "accessibleKey")) widget->setAccessibleName(*name);
}

void ApplyToChildren(QWidget* parent, int dialogId) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->property("dialogId").isValid()) continue;
    ApplyKeyedTexts(widget);
    const QVariant id = widget->property("controlId");
    if (id.isValid()) {
      const std::string key = "IDD" + std::to_string(dialogId) + "_" + std::to_string(id.toInt());
      const std::string text = LangDialogText(key);
      if (!text.empty()) SetControlText(widget, QString::fromStdString(text));
    }
    ApplyToChildren(widget, dialogId);
  }
}

}  // namespace

int ControlIdOf(const QWidget* widget) {
  const QVariant id = widget->property("controlId");
  return id.isValid() ? id.toInt() : -1;
}

void ApplyDialogTexts(QWidget* dialog, int dialogId) {
  const std::string title = LangDialogText("IDD" + std::to_string(dialogId) + "_Title");
  if (!title.empty()) dialog->setWindowTitle(QString::fromStdString(title));
  ApplyToChildren(dialog, dialogId);
}

}  // namespace tavrel
