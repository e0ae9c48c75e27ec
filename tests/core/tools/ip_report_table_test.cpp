#include "tools/ip_report_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

DeviceRecordPtr Report(const char* address, const char* name) {
  auto record = std::make_shared<DeviceRecord>(TextToIp(address));
  std::memcpy(record->DevName.data(), name, std::min(std::strlen(name), record->DevName.size()));
  record->DisplayName = name;
  return record;
}

TEST(IpReportTable, RowsAreMergedBySenderAndKeepTheFirstReport) {
  IpReportTable table;
  const auto first = table.Add(Report("127.0.0.2", "KX-A"));
  EXPECT_EQ(first.row, 0u);
  EXPECT_TRUE(first.isNew);
  table.Add(Report("127.0.0.2", "KX-A"));
  const auto third = table.Add(Report("127.0.0.2", "KX-RENAMED"));
  EXPECT_EQ(third.row, 0u);
  EXPECT_FALSE(third.isNew);
  const auto other = table.Add(Report("127.0.0.3", "KX-B"));
  EXPECT_EQ(other.row, 1u);
  EXPECT_TRUE(other.isNew);

  ASSERT_EQ(table.Rows().size(), 2u);
  EXPECT_EQ(table.Rows()[0].count, 3);
  EXPECT_EQ(table.Rows()[0].record->DisplayName, "KX-A");
  EXPECT_EQ(table.Rows()[0].record->NameText(), "KX-A");
  EXPECT_EQ(table.Rows()[1].count, 1);
  EXPECT_EQ(IpToText(table.Rows()[1].record->CurrentIp), "127.0.0.3");
}

TEST(IpReportTable, ClearStartsTheRowsAndCountsAfresh) {
  IpReportTable table;
  table.Add(Report("127.0.0.2", "KX-A"));
  table.Add(Report("127.0.0.3", "KX-B"));
  table.Clear();
  EXPECT_TRUE(table.Rows().empty());
  const auto again = table.Add(Report("127.0.0.3", "KX-B"));
  EXPECT_EQ(again.row, 0u);
  EXPECT_TRUE(again.isNew);
  EXPECT_EQ(table.Rows()[0].count, 1);
}

}  // namespace
}  // namespace tavrel
