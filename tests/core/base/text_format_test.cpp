#include "base/text_format.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(TextFormatTest, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText("传送固件第%d个包时出错：%s", {std::int64_t{7}, std::string("接收数据失败")}),
            "传送固件第7个包时出错：接收数据失败");
  EXPECT_EQ(FormatText("串口%d基本参数", {std::int64_t{-2}}), "串口-2基本参数");
  EXPECT_EQ(FormatText("100%% %s", {std::string("ok")}), "100% ok");
}

TEST(TextFormatTest, HostileTextsStayHarmless) {
  // Nothing but %d, %s and %% is interpreted; missing arguments leave the placeholder visible.
  EXPECT_EQ(FormatText("%n%x%5d%", {std::int64_t{1}}), "%n%x%5d%");
  EXPECT_EQ(FormatText("%s and %d", {}), "%s and %d");
  EXPECT_EQ(FormatText("%d", {std::string("text")}), "text");
  EXPECT_EQ(FormatText("only", {std::int64_t{1}, std::int64_t{2}}), "only");
}

}  // namespace
}  // namespace tavrel
