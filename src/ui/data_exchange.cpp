/*
 * Turns the text of an edit box into a checked value. The number readers share one strict parser
 * and then apply their own limits, and a refusal goes through a single helper that shows the
 * message and selects the bad text for retyping. An empty result therefore means the user has
 * already been told, and the caller need only stop.
 */
#include "ui/data_exchange.h"

#include <QLineEdit>

#include "base/text_format.h"
#include "lang/language.h"
#include "ui/prompts.h"

namespace tavrel::ddx {
namespace {

const QString kCaption = QStringLiteral("Tavrel");

// Returning nullopt_t lets readers of different value types return this call directly.
std::nullopt_t Refuse(QLineEdit* box, const QString& message) {
  Prompts::Message(box->window(), message, kCaption, QMessageBox::Warning);
  box->setFocus();
  box->selectAll();
  return std::nullopt;
}

// Whole numbers only: optional sign, then digits, blanks around allowed.
std::optional<long long> ParseWhole(const QString& text, bool allowSign) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  int i = 0;
  if (allowSign && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) i = 1;
  if (i >= t.size()) return std::nullopt;
  for (int k = i; k < t.size(); ++k) {
    // isDigit also accepts digits of other scripts, so the code limit narrows it to 0 to 9.
    if (!t[k].isDigit() || t[k].unicode() > 127) return std::nullopt;
  }
  bool ok = false;
  const long long value = t.toLongLong(&ok);
  // Digits alone can still overflow: 99999999999999999999 passes the loop and fails here.
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

QString UnsignedMessage() { return QString::fromStdString(LangText("IDS_DDX_UNSIGNED")); }

QString IntegerMessage() { return QString::fromStdString(LangText("IDS_DDX_INTEGER")); }

QString TooLongMessage(int maxChars) {
  return QString::fromStdString(FormatText(LangText("IDS_DDX_TOO_LONG"), {std::int64_t{maxChars}}));
}

QString RangeMessage(long long low, long long high) {
  return QString::fromStdString(FormatText(LangText("IDS_DDX_RANGE"), {std::int64_t{low}, std::int64_t{high}}));
}

std::optional<std::uint32_t> ReadUnsigned(QLineEdit* box) {
  const auto value = ParseWhole(box->text(), false);
  // No negative check is needed because a sign was already refused. 4294967295 is accepted,
  // 4294967296 is not.
  if (!value || *value > 0xFFFFFFFFll) return Refuse(box, UnsignedMessage());
  return static_cast<std::uint32_t>(*value);
}

std::optional<int> ReadInteger(QLineEdit* box) {
  const auto value = ParseWhole(box->text(), true);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return Refuse(box, IntegerMessage());
  return static_cast<int>(*value);
}

std::optional<long long> ReadInRange(QLineEdit* box, long long low, long long high) {
  // A sign is allowed only if the range reaches below zero. For 1 to 63, "-5" gets the unsigned
  // message and "70" the range message.
  const auto value = ParseWhole(box->text(), low < 0);
  if (!value) return Refuse(box, low < 0 ? IntegerMessage() : UnsignedMessage());
  if (*value < low || *value > high) return Refuse(box, RangeMessage(low, high));
  return *value;
}

std::optional<QString> ReadText(QLineEdit* box, int maxChars) {
  const QString text = box->text();
  // The size counts UTF-16 units, so a character outside the basic plane uses two. Blanks are kept
  // and counted.
  if (text.size() > maxChars) return Refuse(box, TooLongMessage(maxChars));
  return text;
}

}  // namespace tavrel::ddx
