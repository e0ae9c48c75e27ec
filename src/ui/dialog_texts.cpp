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

void ApplyToChildren(QWidget* parent, int dialogId) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->property("dialogId").isValid()) continue;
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
