#include "fleet/device_backup.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "params/param_file.h"

namespace tavrel {
namespace {

std::unique_ptr<DeviceRecord> RecordWithGroups() {
  auto made = std::make_unique<DeviceRecord>(0x7F000002u);
  DeviceRecord& record = *made;
  record.DevMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  record.PortCount = 1;
  record.Ports.resize(1);
  record.Ports[0].ComDataLen = 8;
  record.ExtKind = 1;
  record.ExtGroups = {{1, 2, 5000, 0x0A000001u, 6000}, {0, 0, 0, 0, 0}};
  return made;
}

TEST(DeviceBackupTest, TheFileIsNamedByTheMac) {
  const auto made = RecordWithGroups();
  const DeviceRecord& record = *made;
  EXPECT_EQ(MacFileStem(record), "001A2B3C4D5E");
  EXPECT_EQ(BackupFilePath("dir", record), std::filesystem::path("dir") / "001A2B3C4D5E.ini");
}

TEST(DeviceBackupTest, ExtendedGroupsComeBackFromTheirOwnSectionAndTheOrdinaryImportIgnoresIt) {
  const auto made = RecordWithGroups();
  const DeviceRecord& source = *made;
  IniFile file = IniFile::FromBytes("");
  ExportParams(source, file);
  ExportExtGroups(source, file);
  EXPECT_TRUE(CheckRestoreFile(file, source).empty());

  DeviceRecord target(0x7F000003u);
  target.PortCount = 1;
  target.Ports.resize(1);
  target.ExtGroups = {{9, 9, 9, 9, 9}};
  ImportParams(target, file);
  EXPECT_EQ(target.ExtGroups.size(), 1u) << "the ordinary import leaves the groups alone";
  ASSERT_TRUE(ImportExtGroups(target, file));
  ASSERT_EQ(target.ExtGroups.size(), 2u);
  EXPECT_EQ(target.ExtGroups[0].WorkType, 2);
  EXPECT_EQ(target.ExtGroups[0].LocalPort, 5000);
  EXPECT_EQ(target.ExtGroups[0].RemoteIp, 0x0A000001u);
  EXPECT_EQ(target.ExtGroups[0].RemotePort, 6000);

  DeviceRecord untouched(0x7F000004u);
  untouched.ExtGroups = {{9, 9, 9, 9, 9}};
  EXPECT_FALSE(ImportExtGroups(untouched, IniFile::FromBytes("[BasicParam]\nDevName=x\n")));
  EXPECT_EQ(untouched.ExtGroups.size(), 1u);
}

// What a restore refuses beyond what a write refuses: the name, and the groups of kind 1.
TEST(DeviceBackupTest, RestoreChecksTheNameAndTheGroupsOfKindOne) {
  using Keys = std::vector<std::array<std::string, 3>>;  // section, key, value set on a file that passes
  struct Case {
    const char* name;
    Keys keys;
    int extKind;
    std::vector<ParamFileProblem> problems;
  };
  const Keys group = {{"ExtParam", "ExtCount", "1"},
                      {"ExtParam", "Used1", "1"},
                      {"ExtParam", "WorkType1", "0"},
                      {"ExtParam", "RemoteIp1", "1.2.3.4"},
                      {"ExtParam", "RemotePort1", "1"}};
  const auto with = [](Keys keys, std::array<std::string, 3> more) {
    keys.push_back(std::move(more));
    return keys;
  };
  const Case cases[] = {
      {"ten bytes", {{"BasicParam", "DevName", "ABCDEFGHIJ"}}, 0, {}},
      {"five double-byte characters", {{"BasicParam", "DevName", "串口服务器"}}, 0, {}},
      {"eleven bytes", {{"BasicParam", "DevName", "ABCDEFGHIJK"}}, 0, {{"BasicParam/DevName", "too long"}}},
      {"six double-byte characters",
       {{"BasicParam", "DevName", "串口服务器一"}},
       0,
       {{"BasicParam/DevName", "too long"}}},
      {"too many groups", {{"ExtParam", "ExtCount", "26"}}, 1, {{"ExtParam/ExtCount", "out of range"}}},
      {"a group without its port", group, 1, {{"ExtParam/LocalPort1", "missing"}}},
      {"a bad address",
       with(with(group, {"ExtParam", "LocalPort1", "1"}), {"ExtParam", "RemoteIp1", "1.2.3.04"}),
       1,
       {{"ExtParam/RemoteIp1", "not an address"}}},
      {"a whole group", with(group, {"ExtParam", "LocalPort1", "1"}), 1, {}},
      {"bad groups on a device of another kind", {{"ExtParam", "ExtCount", "26"}}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = RecordWithGroups();
    DeviceRecord& record = *made;
    record.ExtKind = static_cast<std::uint8_t>(c.extKind);
    IniFile file = IniFile::FromBytes("");
    ExportParams(record, file);
    for (const auto& [section, key, value] : c.keys) file.Set(section, key, value);
    EXPECT_EQ(CheckRestoreFile(file, record), c.problems);
  }
  EXPECT_EQ(CheckDevName(IniFile::FromBytes("[BasicParam]\nResEnable=1\n")),
            (std::vector<ParamFileProblem>{{"BasicParam/DevName", "missing"}}));
}

TEST(DeviceBackupTest, TheNameGoesIntoTheFieldInTheDeviceCodePage) {
  DeviceRecord record(0x7F000002u);
  record.DevName.fill('x');
  ImportDevName(record, IniFile::FromBytes("[BasicParam]\nDevName=串口\n"));
  EXPECT_EQ(record.NameText(), "串口");
  EXPECT_EQ(record.DevName[4], 0) << "the rest of the field is cleared";
}

}  // namespace
}  // namespace tavrel
