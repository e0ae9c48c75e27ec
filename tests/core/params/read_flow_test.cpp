#include "params/read_flow.h"

#include <thread>

#include "flow_fixture.h"
#include "lang/builtin_language.h"

namespace tavrel::test {
namespace {

struct ReadCase {
  const char* name;
  int ports;
  int extKind;
  std::vector<int> codes;
  int high;
  std::vector<int> positions;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadSequenceTest : public FlowTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSequenceTest, SendsTheFixedSequenceAndReportsProgress) {
  const ReadCase& c = GetParam();
  StartDiscovered(Settings(c.ports, c.extKind));
  host_.ready = 0;
  ASSERT_EQ(ReadAllParams(Record(), host_, true), 0) << Record().ResultText;

  EXPECT_EQ(ReceivedCodes(), c.codes);
  ASSERT_EQ(host_.lines.size(), c.codes.size() + 2);
  EXPECT_EQ(host_.lines.front(), "开始读取设备参数……");
  EXPECT_EQ(host_.lines[1], "搜索设备 成功");
  EXPECT_EQ(host_.lines.back(), "成功读取所有设备参数");
  EXPECT_EQ(host_.ranges, (std::vector<std::pair<int, int>>{{1, c.high}}));
  EXPECT_EQ(host_.positions, c.positions);
  EXPECT_EQ(host_.updates, 1);
  EXPECT_FALSE(host_.updateHadRecord);
  EXPECT_EQ(host_.refreshed, &Record()) << "the refresh names the record read";
  EXPECT_EQ(host_.ready, 1);
  EXPECT_EQ(Record().PortCount, c.ports);
  EXPECT_EQ(Record().ExtCount(), c.extKind != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSequenceTest,
    ::testing::Values(
        ReadCase{"no_ports", 0, 0, {0x79, 0x82, 0x81, 0x86}, 3, {1, 2, 3, 3}},
        ReadCase{"no_ports_groups", 0, 1, {0x79, 0x82, 0x81, 0x86, 0xE1}, 3, {1, 2, 3, 3}},
        ReadCase{"one_port", 1, 0, {0x79, 0x82, 0x81, 0x86, 0x83, 0x84, 0x87}, 6, {1, 2, 3, 4, 5, 6, 6}},
        ReadCase{"one_port_groups", 1, 3, {0x79, 0x82, 0x81, 0x86, 0x83, 0x84, 0x87, 0xE1}, 6, {1, 2, 3, 4, 5, 6, 6}},
        ReadCase{"two_ports",
                 2,
                 0,
                 {0x79, 0x82, 0x81, 0x86, 0x83, 0x84, 0x87, 0x83, 0x84, 0x87},
                 9,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
        ReadCase{"two_ports_groups",
                 2,
                 2,
                 {0x79, 0x82, 0x81, 0x86, 0x83, 0x84, 0x87, 0x83, 0x84, 0x87, 0xE1},
                 9,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
        ReadCase{"four_ports",
                 4,
                 0,
                 {0x79, 0x82, 0x81, 0x83, 0x84, 0x83, 0x84, 0x83, 0x84, 0x83, 0x84},
                 15,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}},
        ReadCase{"four_ports_groups",
                 4,
                 1,
                 {0x79, 0x82, 0x81, 0x83, 0x84, 0x83, 0x84, 0x83, 0x84, 0x83, 0x84, 0xE1},
                 15,
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadFailureCase {
  const char* name;
  int ports;
  int extKind;
  std::uint8_t failing;
  std::vector<int> codes;
};

void PrintTo(const ReadFailureCase& c, std::ostream* out) { *out << c.name; }

class ReadFailureTest : public FlowTest, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailureTest, StopsAtTheFirstFailure) {
  const ReadFailureCase& c = GetParam();
  StartDiscovered(Settings(c.ports, c.extKind));
  Device().SetFault(c.failing, kxsim::Fault{.lengthByte = 99});
  host_.ready = 0;
  EXPECT_EQ(ReadAllParams(Record(), host_, true), 1);

  EXPECT_EQ(ReceivedCodes(), c.codes);
  ASSERT_EQ(host_.lines.size(), c.codes.size() + 2);
  EXPECT_TRUE(host_.lines[host_.lines.size() - 2].ends_with(" 未知错误（接收长度错误）"))
      << host_.lines[host_.lines.size() - 2];
  EXPECT_EQ(host_.lines.back(), "读取设备参数失败而终止");
  EXPECT_EQ(host_.updates, 0);
  EXPECT_EQ(host_.ready, 1);
  ASSERT_FALSE(host_.positions.empty());
  EXPECT_EQ(host_.positions.back(), 3 * (c.ports + 1));  // the bar shows full
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFailureTest,
                         ::testing::Values(ReadFailureCase{"search", 2, 1, 0x79, {0x79}},
                                           ReadFailureCase{"dns", 2, 0, 0x86, {0x79, 0x82, 0x81, 0x86}},
                                           ReadFailureCase{"port_network", 4, 1, 0x84, {0x79, 0x82, 0x81, 0x83, 0x84}},
                                           ReadFailureCase{
                                               "groups", 1, 1, 0xE1, {0x79, 0x82, 0x81, 0x86, 0x83, 0x84, 0x87, 0xE1}}),
                         [](const auto& info) { return std::string(info.param.name); });

using ReadFlowTest = FlowTest;

TEST_F(ReadFlowTest, ProgressOnlyFromTheReportingVariantOutsideASearch) {
  Start(Settings(1, 0));
  host_.ready = 0;
  ASSERT_EQ(ReadAllParams(Record(), host_, false), 0);
  EXPECT_TRUE(host_.ranges.empty());
  EXPECT_TRUE(host_.positions.empty());
  EXPECT_EQ(host_.ready, 0);  // the quiet variant leaves `ready` to the search
  EXPECT_EQ(host_.updates, 1);

  host_.searchMode = 1;
  ASSERT_EQ(ReadAllParams(Record(), host_, true), 0);
  EXPECT_TRUE(host_.ranges.empty());
  EXPECT_TRUE(host_.positions.empty());
  EXPECT_EQ(host_.ready, 1);
}

}  // namespace
}  // namespace tavrel::test

namespace tavrel::test {
namespace {

// The list's reference goes while the worker still reads: the record must stay alive, marked
// busy, until the worker is done with it, and be freed once the worker has let go.
TEST_F(ReadFlowTest, ClearingTheListWhileAWorkerReadsLeavesTheWorkerItsRecord) {
  Start(Settings(2, 1));
  Device().SetFault(0x83, kxsim::Fault{.delayMs = 150});
  auto host = std::make_shared<RecordingHost>();
  std::vector<DeviceRecordPtr> list{std::move(record_)};
  const std::weak_ptr<DeviceRecord> watched = list.front();

  std::thread worker = LaunchReadWorker(list.front(), host, true);
  list.clear();
  {
    const DeviceRecordPtr stillThere = watched.lock();
    ASSERT_NE(stillThere, nullptr) << "the worker holds a reference of its own";
    EXPECT_TRUE(stillThere->busy);
  }
  worker.join();

  EXPECT_TRUE(watched.expired());
  ASSERT_FALSE(host->lines.empty());
  EXPECT_EQ(host->lines.back(), "成功读取所有设备参数");
  EXPECT_EQ(host->ready, 1);
}

// Texts are looked up on the worker's thread while the window switches languages, and one of the
// switches rewrites the built-in file. Both files hold the same texts, so every line must come out
// as in an undisturbed read: a lookup never sees a half-switched language or a half-written file.
TEST_F(ReadFlowTest, LanguageSwitchesDuringAReadNeverTearALookup) {
  std::string mirror = BuiltinLanguageFileBytes();
  const std::string name = Utf16LeFile("简体中文").substr(2);
  const auto at = mirror.find(name);
  ASSERT_NE(at, std::string::npos);
  mirror.replace(at, name.size(), Utf16LeFile("Mirror").substr(2));
  WriteBytes(Home() / "Language" / "mirror.ini", mirror);

  Start(Settings(2, 1));
  ASSERT_EQ(ReadAllParams(Record(), host_, true), 0);
  const std::vector<std::string> undisturbed = host_.lines;

  Device().SetFault(0x84, kxsim::Fault{.delayMs = 50});
  auto host = std::make_shared<RecordingHost>();
  host->ready = 0;
  std::thread worker = LaunchReadWorker(record_, host, true);
  int switches = 0;
  const char* const names[] = {"Mirror", "简体中文", "no such language"};
  while (host->ready == 0) SelectLanguage(names[switches++ % 3]);
  worker.join();

  EXPECT_GT(switches, 3);
  EXPECT_EQ(host->lines, undisturbed);
}

}  // namespace
}  // namespace tavrel::test
