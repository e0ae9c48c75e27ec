#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tavrel {

using FormatArg = std::variant<std::int64_t, std::string>;

// Fills a language text's "%d" and "%s" placeholders, in order, from typed arguments; "%%" is a
// percent sign. Translators' texts are never used as a printf format: every other sequence is
// copied as it stands, and a placeholder without an argument stays visible in the text.
std::string FormatText(std::string_view text, std::initializer_list<FormatArg> args);

}  // namespace tavrel
