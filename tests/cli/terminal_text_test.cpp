/*
 * Checks that control characters in text become visible \xNN escapes for the terminal, or JSON
 * escapes in a JSON string, while ordinary UTF-8 passes through. One table of inputs drives both
 * terminal functions, whose results differ here over line breaks alone.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include "cli/json_text.h"

namespace tavrel::cli {
namespace {

TEST(TerminalTextTest, ControlsAndBackslashesAreShownNotSent) {
  // A backslash is doubled so that text spelling out \x1B cannot look like an escaped control.
  const struct {
    const char* what;
    std::string in;
    std::string out;
    std::string lines;  // TerminalLines, which keeps line breaks
  } rows[] = {
      {"plain and Chinese text", "KX-100 模块", "KX-100 模块", "KX-100 模块"},
      {"escape and bell", "KX\x1b]0;t\x07", "KX\\x1B]0;t\\x07", "KX\\x1B]0;t\\x07"},
      {"line break, return and tab", "a\nb\r\tc", "a\\x0Ab\\x0D\\x09c", "a\nb\\x0D\\x09c"},
      {"nul and delete", std::string("a\0b\x7F", 4), "a\\x00b\\x7F", "a\\x00b\\x7F"},
      {"a backslash", "C:\\dir", "C:\\\\dir", "C:\\\\dir"},
      {"C1 controls U+0080 and U+009B", "\xC2\x80x\xC2\x9B[2J", "\\x80x\\x9B[2J", "\\x80x\\x9B[2J"},
      {"U+00A0 and U+00E9 stay", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
      {"bytes that are not UTF-8", "\x9B\xFF\xC2", "\\x9B\\xFF\\xC2", "\\x9B\\xFF\\xC2"},
      {"an overlong form of ESC", "\xC0\x9B", "\\xC0\\x9B", "\\xC0\\x9B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(TerminalText(row.in), row.out);
    EXPECT_EQ(TerminalLines(row.in), row.lines);
  }
}

TEST(JsonStringTest, EscapesDeleteAndTheC1ControlsToo) {
  // The literal is split because a hex escape takes every hex digit that follows: written
  // together, \x7F and b would be read as one number, 7FB.
  EXPECT_EQ(JsonString("a\x7F"
                       "b\xC2\x9B"
                       "c\xC2\xA0\x1B"),
            "\"a\\u007fb\\u009bc\xC2\xA0\\u001b\"");
  EXPECT_EQ(JsonString("\"\\\n"), "\"\\\"\\\\\\n\"");
}

}  // namespace
}  // namespace tavrel::cli
