#include "base/ipv4_text.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Ipv4TextTest, FormatsMostSignificantOctetFirst) {
  EXPECT_EQ(IpToText(0xC0A80105u), "192.168.1.5");
  EXPECT_EQ(IpToText(0), "0.0.0.0");
  EXPECT_EQ(IpToText(0xFFFFFFFFu), "255.255.255.255");
}

struct ParseCase {
  const char* text;
  std::uint32_t expected;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.text; }

class TextToIpTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TextToIpTest, FollowsClassicConversion) {
  EXPECT_EQ(TextToIp(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextToIpTest,
                         ::testing::Values(ParseCase{"192.168.1.5", 0xC0A80105u}, ParseCase{"127.0.0.2", 0x7F000002u},
                                           ParseCase{"0.0.0.0", 0}, ParseCase{"300.1.1.1", kNoneAddress},
                                           ParseCase{"", kNoneAddress}, ParseCase{"abc", kNoneAddress},
                                           ParseCase{"1.2.3.4.5", kNoneAddress}, ParseCase{"1.2.3.", kNoneAddress},
                                           ParseCase{"1..2.3", kNoneAddress}, ParseCase{"1.2.3.4x", kNoneAddress},
                                           ParseCase{"1.2.3.4 ", 0x01020304u}, ParseCase{"0x7f.1", 0x7F000001u},
                                           ParseCase{"010.0.0.1", 0x08000001u}, ParseCase{"08.0.0.1", kNoneAddress},
                                           ParseCase{"127.1", 0x7F000001u}, ParseCase{"1.2.65535", 0x0102FFFFu},
                                           ParseCase{"16909060", 0x01020304u}, ParseCase{"4294967296", kNoneAddress},
                                           ParseCase{"0x", kNoneAddress}, ParseCase{"-1.2.3.4", kNoneAddress}));

}  // namespace
}  // namespace tavrel
