#include "ui/ipv4_edit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace tavrel {

Ipv4Edit::Ipv4Edit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("octet%1").arg(i));
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setValidator(new QIntValidator(0, 255, field));
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 6);
    field->installEventFilter(this);
    fields_[static_cast<std::size_t>(i)] = field;
    layout->addWidget(field, 1);
    if (i < 3) layout->addWidget(new QLabel(QStringLiteral("."), this));
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      Q_EMIT FieldChanged(i, text.toInt());
      Q_EMIT AddressChanged();
      // Typing the third digit moves on, as address fields usually do.
      if (text.size() == 3 && i < 3) fields_[static_cast<std::size_t>(i) + 1]->setFocus();
    });
  }
  setFocusProxy(fields_[0]);
}

std::uint32_t Ipv4Edit::Address() const {
  std::uint32_t address = 0;
  for (QLineEdit* field : fields_) {
    const int value = std::clamp(field->text().toInt(), 0, 255);
    address = (address << 8) | static_cast<std::uint32_t>(value);
  }
  return address;
}

void Ipv4Edit::SetAddress(std::uint32_t address) {
  for (int i = 0; i < 4; ++i) {
    fields_[static_cast<std::size_t>(i)]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
  }
}

void Ipv4Edit::Clear() {
  for (QLineEdit* field : fields_) field->clear();
}

QSize Ipv4Edit::sizeHint() const {
  const int field = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16;
  const int dot = fontMetrics().horizontalAdvance(QStringLiteral(".")) + 4;
  return {4 * field + 3 * dot, QWidget::sizeHint().height()};
}

bool Ipv4Edit::IsBlank() const {
  for (QLineEdit* field : fields_) {
    if (!field->text().isEmpty()) return false;
  }
  return true;
}

bool Ipv4Edit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (int i = 0; i < 4; ++i) {
      if (watched != fields_[static_cast<std::size_t>(i)]) continue;
      if ((key->key() == Qt::Key_Period || key->key() == Qt::Key_Space) && i < 3) {
        fields_[static_cast<std::size_t>(i) + 1]->setFocus();
        fields_[static_cast<std::size_t>(i) + 1]->selectAll();
        return true;
      }
      if (key->key() == Qt::Key_Backspace && i > 0 && fields_[static_cast<std::size_t>(i)]->cursorPosition() == 0) {
        fields_[static_cast<std::size_t>(i - 1)]->setFocus();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Ipv4Edit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    for (QLineEdit* field : fields_) field->setEnabled(isEnabled());
  }
  QWidget::changeEvent(event);
}

}  // namespace tavrel
