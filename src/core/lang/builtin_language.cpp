#include "lang/builtin_language.h"

#include <array>

#include "base/code_page.h"

namespace tavrel {
namespace {

constexpr std::array kOwnTexts{
    OwnText{"IDS_STORED_PWD_UNREADABLE", "保存的解锁密码无法读取（可能属于其他用户或密钥已丢失），已改用默认密码"},
};

}  // namespace

std::span<const OwnText> ProgramOwnTexts() { return kOwnTexts; }

std::string BuiltinLanguageFileBytes() {
  std::string text(BuiltinLanguageListedText());
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  for (const OwnText& own : kOwnTexts) {
    text.append(own.key).append("=").append(own.text).append("\n");
  }
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  const std::u16string units = Utf8ToUtf16(crlf);
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + units.size() * 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace tavrel
