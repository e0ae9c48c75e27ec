#include "params/param_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "params/param_file.h"
#include "support/temp_home.h"

namespace tavrel {

void PrintTo(const ParamFileProblem& problem, std::ostream* out) { *out << ProblemText(problem); }

namespace test {
namespace {

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

// A file as export writes it for a two-port device: port 1 a TCP server, port 2 a UDP port whose
// keep-alive is 0.
std::vector<Entry> GoodFile() {
  std::vector<Entry> entries = {
      {"CommnParam", "init", "yes"},
      {"BasicParam", "DevName", "KX-Lab2"},
      {"BasicParam", "ResEnable", "1"},
      {"NetParam", "IpAllocType", "1"},
      {"NetParam", "DevIp", "192.168.1.200"},
      {"NetParam", "DevIpMask", "255.255.255.0"},
      {"NetParam", "DevIpGate", "192.168.1.1"},
      {"NetParam", "DnsServer1", "8.8.8.8"},
      {"NetParam", "DnsServer2", "0.0.0.0"},
      {"NetParam", "ReportServerIp", "192.168.1.10"},
      {"NetParam", "ReportServerPort", "9999"},
      {"NetParam", "ReportServerTime", "10"},
  };
  const auto port = [&](const char* section, const char* mode, const char* live, const char* serverName) {
    const std::pair<const char*, const char*> values[] = {{"ComBtv", "7"},
                                                          {"ComDataLen", "8"},
                                                          {"ComStop", "0"},
                                                          {"ComCheck", "2"},
                                                          {"ComNetMode", mode},
                                                          {"ComNetLive", live},
                                                          {"ComNetMaxLink", "1"},
                                                          {"ComNetPort", "4001"},
                                                          {"ComNetServerType", "1"},
                                                          {"ComNetSerhttp", serverName},
                                                          {"ComNetServerIp", "10.0.0.1"},
                                                          {"ComNetServerPort", "8000"}};
    for (const auto& [key, value] : values) entries.push_back({section, key, value});
  };
  port("Com1Param", "0", "30", "host1.example.net");
  port("Com2Param", "2", "0", "");
  return entries;
}

std::vector<Entry> FirstEntries(std::size_t count) {
  std::vector<Entry> entries = GoodFile();
  entries.resize(count);
  return entries;
}

std::string Render(const std::vector<Entry>& entries) {
  std::string text;
  std::string section;
  for (const Entry& e : entries) {
    if (e.section != section) text += "[" + (section = e.section) + "]\r\n";
    text += e.key + "=" + e.value + "\r\n";
  }
  return text;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A value to put in place of the good file's, or nullopt to leave the key out.
struct Edit {
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

std::string GoodFileWith(const std::vector<Edit>& edits) {
  std::vector<Entry> entries = GoodFile();
  for (const Edit& edit : edits) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->section != edit.section || it->key != edit.key) continue;
      if (edit.value) {
        it->value = *edit.value;
      } else {
        entries.erase(it);
      }
      break;
    }
  }
  return Render(entries);
}

std::vector<ParamFileProblem> Missing(const std::string& section, std::vector<const char*> keys) {
  std::vector<ParamFileProblem> problems;
  for (const char* key : keys) problems.push_back({section + "/" + key, "missing"});
  return problems;
}

const std::vector<const char*> kNetKeys = {"IpAllocType",     "DevIp",      "DevIpMask",      "DevIpGate",
                                           "DnsServer1",      "DnsServer2", "ReportServerIp", "ReportServerPort",
                                           "ReportServerTime"};
const std::vector<const char*> kPortKeys = {"ComBtv",           "ComDataLen",    "ComStop",        "ComCheck",
                                            "ComNetMode",       "ComNetLive",    "ComNetMaxLink",  "ComNetPort",
                                            "ComNetServerType", "ComNetSerhttp", "ComNetServerIp", "ComNetServerPort"};

std::vector<ParamFileProblem> Concat(std::initializer_list<std::vector<ParamFileProblem>> parts) {
  std::vector<ParamFileProblem> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ParamCheckTest : public TempHome {
 protected:
  std::vector<ParamFileProblem> Check(std::string_view bytes, int ports = 2) {
    const auto path = Home() / "params.ini";
    WriteBytes(path, bytes);
    return CheckParamFile(path, ports);
  }
};

TEST_F(ParamCheckTest, AFileExportWroteIsFitToLoad) {
  EXPECT_EQ(Check(Render(GoodFile())), std::vector<ParamFileProblem>{});

  // The check reads what the import reads: what export wrote passes for the same device.
  DeviceRecord record(0x7F000002);
  record.PortCount = 2;
  record.Ports.assign(2, PortParams{});
  for (PortParams& p : record.Ports) p.ComDataLen = 8;
  const auto path = Home() / "exported.ini";
  ASSERT_TRUE(ExportParams(record, path));
  EXPECT_EQ(CheckParamFile(path, 2), std::vector<ParamFileProblem>{});
}

TEST_F(ParamCheckTest, ReadsEveryEncodingTheImportReads) {
  EXPECT_EQ(Check(Utf16LeFile(Render(GoodFile()))), std::vector<ParamFileProblem>{});
  EXPECT_EQ(Check("\xEF\xBB\xBF" + Render(GoodFile())), std::vector<ParamFileProblem>{});
}

TEST_F(ParamCheckTest, SectionsForPortsTheDeviceLacksAreNotRead) {
  const std::string file = GoodFileWith({{"Com2Param", "ComDataLen", "0"}});
  EXPECT_EQ(Check(file, 1), std::vector<ParamFileProblem>{});
  EXPECT_EQ(Check(file, 2), (std::vector<ParamFileProblem>{{"Com2Param/ComDataLen", "out of range"}}));
}

struct RangeCase {
  std::string section;
  std::string key;
  std::string value;
  const char* reason;  // nullptr: the value passes
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.section << '/' << c.key << '=' << c.value; }

class ParamRangeTest : public ParamCheckTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ParamRangeTest, ChecksTheValue) {
  const RangeCase& c = GetParam();
  std::vector<ParamFileProblem> expected;
  if (c.reason != nullptr) expected.push_back({c.section + "/" + c.key, c.reason});
  EXPECT_EQ(Check(GoodFileWith({{c.section, c.key, c.value}})), expected);
}

// Each number at both ends of its range and one step outside either end; below 0 is a sign,
// which the check refuses as text.
std::vector<RangeCase> RangeEnds() {
  struct Range {
    const char* section;
    const char* key;
    int low;
    int high;
  };
  const Range ranges[] = {
      {"BasicParam", "ResEnable", 0, 1},
      {"NetParam", "IpAllocType", 0, 1},
      {"NetParam", "ReportServerPort", 0, 65535},
      {"NetParam", "ReportServerTime", 0, 99},
      {"Com1Param", "ComBtv", 0, 7},
      {"Com1Param", "ComDataLen", 5, 8},
      {"Com1Param", "ComStop", 0, 1},
      {"Com1Param", "ComCheck", 0, 2},
      {"Com1Param", "ComNetMode", 0, 2},
      {"Com1Param", "ComNetLive", 1, 99},
      {"Com2Param", "ComNetLive", 0, 255},
      {"Com1Param", "ComNetMaxLink", 0, 255},
      {"Com1Param", "ComNetPort", 0, 65535},
      {"Com2Param", "ComNetServerType", 0, 1},
      {"Com2Param", "ComNetServerPort", 0, 65535},
  };
  std::vector<RangeCase> cases;
  for (const Range& r : ranges) {
    cases.push_back({r.section, r.key, std::to_string(r.low), nullptr});
    cases.push_back({r.section, r.key, std::to_string(r.high), nullptr});
    cases.push_back({r.section, r.key, std::to_string(r.high + 1), "out of range"});
    cases.push_back({r.section, r.key, std::to_string(r.low - 1), r.low > 0 ? "out of range" : "not a number"});
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RangeCase>& info) {
  std::string name = info.param.section + "_" + info.param.key + "_";
  for (char c : info.param.value) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Ends, ParamRangeTest, ::testing::ValuesIn(RangeEnds()), CaseName);

INSTANTIATE_TEST_SUITE_P(Texts, ParamRangeTest,
                         ::testing::Values(
                             // Numbers the import would read as something other than they seem.
                             RangeCase{"Com1Param", "ComNetPort", "+80", "not a number"},
                             RangeCase{"Com1Param", "ComNetPort", "80 tcp", "not a number"},
                             RangeCase{"Com1Param", "ComNetPort", "0x50", "not a number"},
                             RangeCase{"Com1Param", "ComNetPort", "", "not a number"},
                             RangeCase{"Com1Param", "ComBtv", "9600", "out of range"},
                             RangeCase{"NetParam", "ReportServerPort", "99999999999999999999", "out of range"},
                             RangeCase{"NetParam", "ReportServerPort", "\"9999\"", nullptr},
                             RangeCase{"Com1Param", "ComDataLen", "007", nullptr},
                             // The import reads 19 characters; this file says 0 to it, whatever follows.
                             RangeCase{"Com1Param", "ComDataLen", "00000000000000000008", "out of range"},
                             RangeCase{"NetParam", "DevIp", "255.255.255.255", nullptr},
                             RangeCase{"NetParam", "DnsServer2", "0.0.0.0", nullptr},
                             RangeCase{"NetParam", "DevIp", "10.0.0.256", "not an address"},
                             RangeCase{"NetParam", "DevIpGate", "10.258", "not an address"},
                             RangeCase{"NetParam", "DevIpMask", "255.255.255", "not an address"},
                             RangeCase{"NetParam", "DnsServer1", "1.2.3.4.5", "not an address"},
                             RangeCase{"NetParam", "DnsServer1", "010.0.0.1", "not an address"},
                             RangeCase{"NetParam", "ReportServerIp", "", "not an address"},
                             RangeCase{"Com2Param", "ComNetServerIp", "10.0.0.1x", "not an address"},
                             RangeCase{"Com2Param", "ComNetServerIp", "host.example", "not an address"},
                             RangeCase{"Com1Param", "ComNetSerhttp", "", nullptr},
                             RangeCase{"Com1Param", "ComNetSerhttp", "名字 with blanks", nullptr},
                             RangeCase{"CommnParam", "init", "YES", nullptr},
                             RangeCase{"CommnParam", "init", "no", "not yes"},
                             RangeCase{"CommnParam", "init", "", "not yes"},
                             // The name is never imported, so nothing in it is refused.
                             RangeCase{"BasicParam", "DevName", "", nullptr}),
                         CaseName);

struct FileCase {
  const char* name;
  std::string bytes;
  int ports;
  std::vector<ParamFileProblem> expected;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ParamFileCaseTest : public ParamCheckTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ParamFileCaseTest, NamesTheOffendingKeys) {
  EXPECT_EQ(Check(GetParam().bytes, GetParam().ports), GetParam().expected);
}

constexpr char kBinary[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xd8=\x07[\x01]";

const std::vector<ParamFileProblem> kEverythingOfOnePort =
    Concat({Missing("CommnParam", {"init"}), Missing("BasicParam", {"ResEnable"}), Missing("NetParam", kNetKeys),
            Missing("Com1Param", kPortKeys)});

INSTANTIATE_TEST_SUITE_P(
    Files, ParamFileCaseTest,
    ::testing::Values(FileCase{"empty", "", 1, kEverythingOfOnePort},
                      FileCase{"binary", std::string(kBinary, sizeof kBinary - 1), 1, kEverythingOfOnePort},
                      FileCase{"only_the_first_two_sections",
                               "[CommnParam]\r\ninit=yes\r\n[BasicParam]\r\nDevName=KX\r\nResEnable=1\r\n", 2,
                               Concat({Missing("NetParam", kNetKeys), Missing("Com1Param", kPortKeys),
                                       Missing("Com2Param", kPortKeys)})},
                      // The good file up to the end of Com1Param.
                      FileCase{"no_section_for_port_2", Render(FirstEntries(24)), 2, Missing("Com2Param", kPortKeys)},
                      FileCase{"port_3_of_a_larger_device", Render(GoodFile()), 3, Missing("Com3Param", kPortKeys)},
                      FileCase{"keys_missing_here_and_there",
                               GoodFileWith({{"CommnParam", "init", std::nullopt},
                                             {"NetParam", "DnsServer2", std::nullopt},
                                             {"Com2Param", "ComNetSerhttp", std::nullopt}}),
                               2,
                               Concat({Missing("CommnParam", {"init"}), Missing("NetParam", {"DnsServer2"}),
                                       Missing("Com2Param", {"ComNetSerhttp"})})},
                      // Every problem is named, in the file's order, not only the first.
                      FileCase{"several_values",
                               GoodFileWith({{"Com2Param", "ComNetServerPort", "65536"},
                                             {"NetParam", "DevIp", "1.2.3"},
                                             {"Com1Param", "ComCheck", "3"}}),
                               2,
                               {{"NetParam/DevIp", "not an address"},
                                {"Com1Param/ComCheck", "out of range"},
                                {"Com2Param/ComNetServerPort", "out of range"}}},
                      // A keep-alive of 0 is only for UDP: the same value fails once the port is a TCP client.
                      FileCase{"udp_keep_alive_on_a_tcp_port",
                               GoodFileWith({{"Com2Param", "ComNetMode", "1"}}),
                               2,
                               {{"Com2Param/ComNetLive", "out of range"}}},
                      FileCase{"names_without_case_and_the_first_occurrence_counts",
                               Replaced(Replaced(GoodFileWith({{"Com1Param", "ComDataLen", "9"}}), "[Com1Param]\r\n",
                                                 "[com1PARAM]\r\ncomdatalen=5\r\n"),
                                        "[CommnParam]\r\ninit=", "[COMMNPARAM]\r\nINIT="),
                               2,
                               {}},
                      FileCase{"a_later_good_value_does_not_mend_an_earlier_one",
                               Replaced(Render(GoodFile()), "[Com1Param]\r\n", "[Com1Param]\r\nComNetLive=0\r\n"),
                               2,
                               {{"Com1Param/ComNetLive", "out of range"}}},
                      FileCase{"an_unreadable_mode_leaves_the_tcp_range",
                               GoodFileWith({{"Com2Param", "ComNetMode", "2x"}}),
                               2,
                               {{"Com2Param/ComNetMode", "not a number"}, {"Com2Param/ComNetLive", "out of range"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamCheckTest, AMissingFileLacksEveryKey) {
  EXPECT_EQ(CheckParamFile(Home() / "absent.ini", 1), kEverythingOfOnePort);
}

TEST(ParamProblemText, NamesTheKeyAndWhy) {
  EXPECT_EQ(ProblemText({"Com2Param/ComNetLive", "out of range"}), "Com2Param/ComNetLive (out of range)");
}

}  // namespace
}  // namespace test
}  // namespace tavrel
