#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

// Reading number and text boxes back, with the standard validation messages: on a bad value the
// message is shown, the box gets the focus and nullopt is returned, so the dialog stays open.
namespace tavrel::ddx {

inline const QString kUnsignedMessage = QStringLiteral("请输入一个正整数。");
inline const QString kIntegerMessage = QStringLiteral("请输入一个整数。");
QString TooLongMessage(int maxChars);           // "请输入不多于 %1 个的字符。"
QString RangeMessage(long long low, long long high);  // "请输入一个介于 %1 和 %2 之间的整数。"

std::optional<std::uint32_t> ReadUnsigned(QLineEdit* box);
std::optional<int> ReadInteger(QLineEdit* box);
std::optional<long long> ReadInRange(QLineEdit* box, long long low, long long high);
std::optional<QString> ReadText(QLineEdit* box, int maxChars);

}  // namespace tavrel::ddx
