#include "base/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavrel {
namespace {

TEST(CodePageTest, ConvertsBetweenUtf8AndGbk) {
  EXPECT_EQ(Utf8ToDevice("KX-成功"), "KX-\xB3\xC9\xB9\xA6");
  EXPECT_EQ(DeviceToUtf8("KX-\xB3\xC9\xB9\xA6"), "KX-成功");
  EXPECT_EQ(Utf8ToDevice(""), "");
}

TEST(CodePageTest, ReplacesWhatCannotBeConverted) {
  // An emoji has no GBK code; a broken UTF-8 sequence is one bad character.
  EXPECT_EQ(Utf8ToDevice("a\xF0\x9F\x98\x80"
                         "b"),
            "a?b");
  EXPECT_EQ(Utf8ToDevice("a\xE6\x88"
                         "b"),
            "a?b");
  // A lead byte without its trail byte, and a byte GBK never uses.
  EXPECT_EQ(DeviceToUtf8("a\xB3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(DeviceToUtf8("\xFF"
                         "b"),
            "\xEF\xBF\xBD"
            "b");
}

TEST(CodePageTest, FixedFieldEndsAtZeroOrWidth) {
  const std::uint8_t padded[8] = {'K', 'X', 0, 'z', 'z', 0, 0, 0};
  EXPECT_EQ(DeviceFieldToUtf8(padded, sizeof padded), "KX");
  const std::uint8_t full[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(DeviceFieldToUtf8(full, sizeof full), "ABCD");
  // A double-byte character cut by the field's end does not reach past it.
  const std::uint8_t cut[3] = {'A', 0xB3, 0xC9};
  EXPECT_EQ(DeviceFieldToUtf8(cut, 2), "A\xEF\xBF\xBD");
}

TEST(CodePageTest, Utf16RoundTripAndLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("简体中文 \xF0\x9F\x98\x80")), "简体中文 \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(CodePageTest, Utf8ValidityAndCharacterCounts) {
  EXPECT_TRUE(IsValidUtf8("简体 abc"));
  EXPECT_FALSE(IsValidUtf8("\xB3\xC9\xB9\xA6"));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_EQ(Utf8Length("简体ab"), 4u);
  EXPECT_EQ(Utf8Prefix("简体ab", 3), "简体a");
  EXPECT_EQ(Utf8Prefix("ab", 19), "ab");
}

}  // namespace
}  // namespace tavrel
