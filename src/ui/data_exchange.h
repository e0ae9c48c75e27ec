#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

// Reading number and text boxes back, with the standard validation messages: on a bad value the
// message is shown, the box gets the focus and nullopt is returned, so the dialog stays open.
namespace tavrel::ddx {

// The messages come from the language file (IDS_DDX_...).
QString UnsignedMessage();
QString IntegerMessage();
QString TooLongMessage(int maxChars);
QString RangeMessage(long long low, long long high);

std::optional<std::uint32_t> ReadUnsigned(QLineEdit* box);
std::optional<int> ReadInteger(QLineEdit* box);
std::optional<long long> ReadInRange(QLineEdit* box, long long low, long long high);
std::optional<QString> ReadText(QLineEdit* box, int maxChars);

}  // namespace tavrel::ddx
