#include "fleet/device_backup.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/code_page.h"
#include "base/ipv4_text.h"
#include "base/text_format.h"
#include "lang/language.h"
#include "maintenance/unlock_flow.h"
#include "params/param_file.h"
#include "params/read_flow.h"
#include "params/write_flow.h"

namespace tavrel {
namespace {

std::string GroupKey(const char* name, std::size_t index) { return name + std::to_string(index + 1); }

// Plain decimal text within [0, high]; the ext groups' numbers are read no other way.
std::optional<std::uint64_t> Decimal(const std::string& text, std::uint64_t high) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > high) return std::nullopt;
  return value;
}

// A dotted quad that converts back to the same text, so no octal or short forms slip in.
bool IsAddressText(const std::string& text) { return IpToText(TextToIp(text)) == text; }

std::uint64_t Number(const IniFile& file, const std::string& key) {
  return Decimal(file.GetString(kExtGroupSection, key, "", kParamValueChars), 0xFFFFFFFFu).value_or(0);
}

struct GroupRule {
  const char* key;
  std::uint64_t high;  // 0: an address
};
constexpr GroupRule kGroupRules[] = {
    {"Used", 0xFFFFFFFFu}, {"WorkType", 255}, {"LocalPort", 65535}, {"RemoteIp", 0}, {"RemotePort", 65535},
};

}  // namespace

std::string MacFileStem(const DeviceRecord& record) {
  char text[13];
  const auto& m = record.DevMac;
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

std::filesystem::path BackupFilePath(const std::filesystem::path& dir, const DeviceRecord& record) {
  return dir / (MacFileStem(record) + ".ini");
}

void ExportExtGroups(const DeviceRecord& record, IniFile& file) {
  file.Set(kExtGroupSection, "ExtCount", std::to_string(record.ExtGroups.size()));
  for (std::size_t i = 0; i < record.ExtGroups.size(); ++i) {
    const ExtGroup& g = record.ExtGroups[i];
    file.Set(kExtGroupSection, GroupKey("Used", i), std::to_string(g.Used));
    file.Set(kExtGroupSection, GroupKey("WorkType", i), std::to_string(g.WorkType));
    file.Set(kExtGroupSection, GroupKey("LocalPort", i), std::to_string(g.LocalPort));
    file.Set(kExtGroupSection, GroupKey("RemoteIp", i), IpToText(g.RemoteIp));
    file.Set(kExtGroupSection, GroupKey("RemotePort", i), std::to_string(g.RemotePort));
  }
}

bool ImportExtGroups(DeviceRecord& record, const IniFile& file) {
  if (!file.Find(kExtGroupSection, "ExtCount")) return false;
  const auto count = std::min<std::uint64_t>(Number(file, "ExtCount"), kMaxExtGroups);
  std::vector<ExtGroup> groups(count);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    ExtGroup& g = groups[i];
    g.Used = static_cast<std::uint32_t>(Number(file, GroupKey("Used", i)));
    g.WorkType = static_cast<std::uint8_t>(Number(file, GroupKey("WorkType", i)));
    g.LocalPort = static_cast<std::uint16_t>(Number(file, GroupKey("LocalPort", i)));
    g.RemoteIp = TextToIp(file.GetString(kExtGroupSection, GroupKey("RemoteIp", i), "", kParamValueChars));
    g.RemotePort = static_cast<std::uint16_t>(Number(file, GroupKey("RemotePort", i)));
  }
  record.ExtGroups = std::move(groups);
  return true;
}

std::vector<ParamFileProblem> CheckExtGroups(const IniFile& file) {
  std::vector<ParamFileProblem> problems;
  const std::string section = kExtGroupSection;
  const auto countText = file.Find(kExtGroupSection, "ExtCount");
  if (!countText) return problems;
  const auto count = Decimal(file.GetString(kExtGroupSection, "ExtCount", "", kParamValueChars), kMaxExtGroups);
  if (!count) {
    problems.push_back({section + "/ExtCount", "out of range"});
    return problems;
  }
  for (std::size_t i = 0; i < *count; ++i) {
    for (const GroupRule& rule : kGroupRules) {
      const std::string key = GroupKey(rule.key, i);
      std::string where = section;
      where.append("/").append(key);
      if (!file.Find(kExtGroupSection, key)) {
        problems.push_back({std::move(where), "missing"});
        continue;
      }
      const std::string value = file.GetString(kExtGroupSection, key, "", kParamValueChars);
      if (rule.high == 0) {
        if (!IsAddressText(value)) problems.push_back({std::move(where), "not an address"});
      } else if (!Decimal(value, rule.high)) {
        problems.push_back({std::move(where), "out of range"});
      }
    }
  }
  return problems;
}

void ImportDevName(DeviceRecord& record, const IniFile& file) {
  PutDevName(record, file.GetString("BasicParam", "DevName", "", 64));
}

void PutDevName(DeviceRecord& record, const std::string& utf8Name) {
  const std::string name = Utf8ToDevice(utf8Name);
  record.DevName.fill(0);
  std::copy_n(name.begin(), std::min(name.size(), record.DevName.size()), record.DevName.begin());
}

std::vector<ParamFileProblem> CheckDevName(const std::string& utf8Name) {
  if (Utf8ToDevice(utf8Name).size() > kDevNameBytes) return {{"BasicParam/DevName", "too long"}};
  return {};
}

std::vector<ParamFileProblem> CheckDevName(const IniFile& file) {
  const std::optional<std::string> name = file.Find("BasicParam", "DevName");
  if (!name) return {{"BasicParam/DevName", "missing"}};
  // Read at a length past the field's, so a name too long is seen rather than cut.
  return CheckDevName(file.GetString("BasicParam", "DevName", "", 64));
}

int BackupDevice(DeviceRecord& record, FlowHost& host, const std::filesystem::path& dir, BackupResult& result,
                 std::string& failure) {
  const int read = ReadAllParams(record, host, false);
  if (read != 0) return read;
  result.at = std::chrono::system_clock::now();
  result.file = BackupFilePath(dir, record);
  // A fresh document: nothing of an older file at that name survives the backup.
  IniFile file = IniFile::FromBytes("");
  ExportParams(record, file);
  ExportExtGroups(record, file);
  result.problems = CheckParamFile(file, record.PortCount);
  if (!file.Save(result.file)) {
    failure = FormatText(LangText("IDS_FLEET_CANNOT_WRITE_FILE"), {result.file.string()});
    return 1;
  }
  result.written = true;
  return 0;
}

std::vector<ParamFileProblem> CheckRestoreFile(const IniFile& file, const DeviceRecord& record) {
  std::vector<ParamFileProblem> problems = CheckParamFile(file, record.PortCount);
  const auto more = [&problems](std::vector<ParamFileProblem> extra) {
    problems.insert(problems.end(), extra.begin(), extra.end());
  };
  more(CheckDevName(file));
  if (record.ExtKind == 1) more(CheckExtGroups(file));
  return problems;
}

int RestoreDevice(DeviceRecord& record, FlowHost& host, const IniFile& file, const std::string& password) {
  ImportParams(record, file);
  ImportDevName(record, file);
  if (record.ExtKind == 1) ImportExtGroups(record, file);
  const int unlocked = RunUnlock(record, password, host);
  if (unlocked != 0) return unlocked;
  if (host.stopRequested != 0) {
    host.PostLog(LangText("IDS_FLOW_STOPPED"));
    return kFlowStopped;
  }
  return WriteConfig(record, host);
}

}  // namespace tavrel
