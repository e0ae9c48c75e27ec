#include "search/search_range.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

struct RangeCase {
  const char* name;
  const char* start;
  const char* end;
  const char* refusal;  // empty: the range is accepted
};

class CheckSearchRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CheckSearchRangeTest, NamesTheFirstRuleBroken) {
  const RangeCase& row = GetParam();
  EXPECT_EQ(CheckSearchRange(TextToIp(row.start), TextToIp(row.end)), row.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckSearchRangeTest,
    ::testing::Values(
        RangeCase{"ThirdOctetDiffers", "192.168.1.200", "192.168.2.100", "IDS_DIF_NET_PART"},
        RangeCase{"OtherNetworkAlthoughEndIsHigher", "192.168.1.100", "192.168.2.200", "IDS_DIF_NET_PART"},
        RangeCase{"FirstOctetDiffers", "10.0.1.5", "11.0.1.5", "IDS_DIF_NET_PART"},
        RangeCase{"NetworkCheckedBeforeBroadcastHost", "192.168.1.255", "192.168.2.10", "IDS_DIF_NET_PART"},
        RangeCase{"EndBelowStart", "192.168.1.20", "192.168.1.10", "IDS_SADD_BIG"},
        RangeCase{"OrderCheckedBeforeBroadcastHost", "192.168.1.255", "192.168.1.10", "IDS_SADD_BIG"},
        RangeCase{"EndIsBroadcastHost", "192.168.1.1", "192.168.1.255", "IDS_ADDR_ERR"},
        RangeCase{"BothAreBroadcastHost", "192.168.1.255", "192.168.1.255", "IDS_ADDR_ERR"},
        RangeCase{"HostZeroPasses", "192.168.1.0", "192.168.1.254", ""},
        RangeCase{"SingleAddress", "192.168.1.10", "192.168.1.10", ""},
        RangeCase{"DialogZerosPass", "0.0.0.0", "0.0.0.0", ""},
        RangeCase{"HighFirstOctet", "200.1.1.1", "200.1.1.254", ""}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(DefaultSearchRangeTest, SuggestsHostsOneTo254OfTheFirstLocalNetwork) {
  const SearchRange range = DefaultSearchRange(FixedAddresses({TextToIp("127.5.6.77"), TextToIp("127.9.9.9")}));
  EXPECT_EQ(IpToText(range.rangeStart), "127.5.6.1");
  EXPECT_EQ(IpToText(range.rangeEnd), "127.5.6.254");
}

TEST(DefaultSearchRangeTest, WithoutLocalAddressSuggestsNetworkZero) {
  const SearchRange range = DefaultSearchRange(FixedAddresses({}));
  EXPECT_EQ(IpToText(range.rangeStart), "0.0.0.1");
  EXPECT_EQ(IpToText(range.rangeEnd), "0.0.0.254");
  EXPECT_EQ(CheckSearchRange(range.rangeStart, range.rangeEnd), "");
}

}  // namespace
}  // namespace tavrel
