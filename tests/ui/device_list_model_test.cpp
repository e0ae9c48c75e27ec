// The main window's device list model: sorted inserts, one-row refreshes that keep the order a
// full stable sort by address would give, and the texts each row shows.
#include "ui/device_list_model.h"

#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <algorithm>
#include <string>
#include <vector>

#include "base/ipv4_text.h"

namespace tavrel {
namespace {

DeviceRecordPtr Record(std::uint32_t address, std::string name = "KX") {
  auto record = std::make_shared<DeviceRecord>(address);
  record->DisplayName = std::move(name);
  return record;
}

std::vector<std::string> Column(const DeviceListModel& model, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(); ++row) {
    texts.push_back(model.index(row, column).data().toString().toStdString());
  }
  return texts;
}

// The order the window kept before the model: every record by CurrentIp, ties in the order
// the records already had.
std::vector<DeviceRecordPtr> StableSorted(std::vector<DeviceRecordPtr> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const DeviceRecordPtr& a, const DeviceRecordPtr& b) { return a->CurrentIp < b->CurrentIp; });
  return records;
}

TEST(DeviceListModelTest, InsertsAtTheSortedPlaceByUnsignedAddress) {
  DeviceListModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  struct Step {
    const char* address;
    int row;  // where it must land
  };
  const Step steps[] = {{"192.168.1.5", 0},     {"10.0.0.5", 0},  {"200.1.1.1", 2},
                        {"255.255.255.254", 3}, {"127.0.0.9", 1}, {"0.0.0.1", 0}};
  for (const Step& step : steps) {
    const int row = model.Insert(Record(TextToIp(step.address), step.address));
    EXPECT_EQ(row, step.row) << step.address;
    ASSERT_FALSE(inserted.isEmpty());
    const QList<QVariant> signal = inserted.takeFirst();
    EXPECT_EQ(signal.at(1).toInt(), step.row) << "announced where it goes";
    EXPECT_EQ(signal.at(2).toInt(), step.row);
  }
  const std::vector<std::string> order{"0.0.0.1",     "10.0.0.5",  "127.0.0.9",
                                       "192.168.1.5", "200.1.1.1", "255.255.255.254"};
  EXPECT_EQ(Column(model, DeviceListModel::kAddressColumn), order);
  EXPECT_EQ(Column(model, DeviceListModel::kNameColumn), order);
  EXPECT_EQ(Column(model, DeviceListModel::kNumberColumn), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(model.index(2, DeviceListModel::kAddressColumn).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignCenter);
  EXPECT_EQ(model.RowOfAddress(TextToIp("127.0.0.9")), 2);
  EXPECT_EQ(model.RowOfAddress(TextToIp("127.0.0.10")), -1);
}

TEST(DeviceListModelTest, RenameShowsTheReplysNameUntilTheRecordIsRefreshed) {
  DeviceListModel model;
  const DeviceRecordPtr record = Record(TextToIp("127.0.0.9"), "KX-OLD");
  model.Insert(record);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.Rename(0, QStringLiteral("KX-NEW"));
  EXPECT_EQ(Column(model, DeviceListModel::kNameColumn), std::vector<std::string>{"KX-NEW"});
  EXPECT_EQ(record->DisplayName, "KX-OLD") << "the record a worker may be reading is not written";
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex().column(), DeviceListModel::kNameColumn);

  record->DisplayName = "Pump room";
  EXPECT_EQ(Column(model, DeviceListModel::kNameColumn), std::vector<std::string>{"KX-NEW"})
      << "a row shows what it took, not what the record holds meanwhile";
  EXPECT_EQ(model.Refresh(0), 0);
  EXPECT_EQ(Column(model, DeviceListModel::kNameColumn), std::vector<std::string>{"Pump room"});
}

struct MoveCase {
  const char* label;
  std::vector<std::uint32_t> addresses;  // listed in this order
  int moving;                            // index into addresses
  std::uint32_t to;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.label; }

class DeviceListMoveTest : public ::testing::TestWithParam<MoveCase> {};

// A write that moves a device's address refreshes its row: the row goes where a stable sort of
// the whole list would put it, and a view's current index goes with it.
TEST_P(DeviceListMoveTest, RefreshPutsTheRowWhereAFullSortWould) {
  const MoveCase& c = GetParam();
  DeviceListModel model;
  std::vector<DeviceRecordPtr> records;
  for (const std::uint32_t address : c.addresses) {
    records.push_back(Record(address));
    model.Insert(records.back());
  }
  std::vector<DeviceRecordPtr> expected = model.Records();
  ASSERT_EQ(expected, StableSorted(records));
  const DeviceRecordPtr moving = records[static_cast<std::size_t>(c.moving)];
  const int from = model.RowOf(moving.get());
  const QPersistentModelIndex current(model.index(from, DeviceListModel::kNameColumn));
  moving->CurrentIp = c.to;
  EXPECT_EQ(model.RowOf(moving.get()), from) << "found although its address moved";

  const int to = model.Refresh(from);
  expected = StableSorted(expected);
  EXPECT_EQ(model.Records(), expected);
  EXPECT_EQ(model.RecordAt(to), moving);
  EXPECT_EQ(current.row(), to);
  EXPECT_EQ(model.index(to, DeviceListModel::kAddressColumn).data().toString().toStdString(), IpToText(c.to));
  const auto firstAt =
      std::find_if(expected.begin(), expected.end(), [&c](const DeviceRecordPtr& r) { return r->CurrentIp == c.to; });
  EXPECT_EQ(model.RowOfAddress(c.to), static_cast<int>(firstAt - expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceListMoveTest,
                         ::testing::Values(MoveCase{"Unmoved", {10, 20, 30}, 1, 20},
                                           MoveCase{"WithinItsGap", {10, 20, 30}, 1, 25},
                                           MoveCase{"DownToTheEnd", {10, 20, 30, 40}, 0, 50},
                                           MoveCase{"UpToTheStart", {10, 20, 30, 40}, 3, 5},
                                           MoveCase{"DownOntoEqualsGoesAhead", {10, 20, 30, 30, 40}, 0, 30},
                                           MoveCase{"UpOntoEqualsGoesBehind", {10, 20, 20, 30, 40}, 4, 20},
                                           MoveCase{"AmongEqualsDown", {20, 20, 20}, 0, 21},
                                           MoveCase{"AmongEqualsUp", {20, 20, 20}, 2, 19},
                                           MoveCase{"PastTheSignBit", {0x7FFFFFFF, 0x80000000, 0xFFFFFFFE}, 2, 1}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.label; });

TEST(DeviceListModelTest, RefreshAllSortsSeveralMovedRowsAsAFullSortWould) {
  DeviceListModel model;
  std::vector<DeviceRecordPtr> records;
  for (const std::uint32_t address : {10u, 20u, 30u, 40u, 50u, 60u}) {
    records.push_back(Record(address));
    model.Insert(records.back());
  }
  records[0]->CurrentIp = 55;  // two rows moving down next to each other
  records[1]->CurrentIp = 45;
  records[5]->CurrentIp = 15;
  const std::vector<DeviceRecordPtr> before = model.Records();
  model.RefreshAll();
  EXPECT_EQ(model.Records(), StableSorted(before));
  EXPECT_EQ(Column(model, DeviceListModel::kAddressColumn),
            (std::vector<std::string>{"0.0.0.15", "0.0.0.30", "0.0.0.40", "0.0.0.45", "0.0.0.50", "0.0.0.55"}));
}

TEST(DeviceListModelTest, ClearResetsAndReleasesEveryRecord) {
  DeviceListModel model;
  model.SetHeadings({QStringLiteral("No"), QStringLiteral("Device"), QStringLiteral("IP")});
  const DeviceRecordPtr record = Record(TextToIp("127.0.0.9"));
  model.Insert(record);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.Clear();
  EXPECT_EQ(reset.size(), 1);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.RecordAt(0), nullptr);
  EXPECT_EQ(model.RowOf(record.get()), -1);
  EXPECT_EQ(record.use_count(), 1) << "the model keeps no reference";
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Device")) << "headings stay";
}

}  // namespace
}  // namespace tavrel
