#pragma once

#include <string>
#include <string_view>

namespace tavrel::cli {

// A device's or a file's text made safe for a terminal: C0 controls, DEL and the C1 controls
// (U+0080 to U+009F) become \xHH and a backslash becomes \\, so no outside byte can move the
// cursor, retitle the window or start an escape sequence. Bytes that are not UTF-8 are shown
// the same way; every other character stays as it is.
std::string TerminalText(std::string_view utf8);

// The same for a log line or message that may hold device or file text, keeping its line breaks:
// a language text may span lines, and a line break cannot drive a terminal.
std::string TerminalLines(std::string_view utf8);

}  // namespace tavrel::cli
