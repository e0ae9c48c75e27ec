// Prints what large profile files cost the lookups that read them: the CPU of reading many
// simulated devices with the shipped language file and with 2 MB of extra keys in it, and the
// time of probing devices (each probe reads device.dll) with a small device.dll and a 30 MB one.
// Usage: bench_large_files [DEVICES] (default 50).
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/flow_host.h"
#include "base/code_page.h"
#include "base/parsed_file.h"
#include "base/paths.h"
#include "bench_support.h"
#include "lang/builtin_language.h"
#include "lang/language.h"
#include "params/read_flow.h"
#include "protocol/commands.h"
#include "sim/test_bench.h"

namespace {

using tavrel::bench::CpuSeconds;
using tavrel::bench::SilentHost;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  double cpu = 0;
  int ok = 0;
  std::size_t parses = 0;  // of profile files, during the run
};

// Every device on a thread of its own, as the terminal's read does.
template <typename Work>
Run AllAtOnce(kxsim::TestBench& bench, int count, Work work) {
  std::atomic<int> ok{0};
  const std::size_t parses0 = tavrel::ProfileParseCount();
  const double cpu0 = CpuSeconds();
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      auto record = tavrel::CreateDeviceRecord(bench.AddressOf(i));
      ok += work(*record) ? 1 : 0;
    });
  }
  for (auto& t : threads) t.join();
  return {std::chrono::duration<double>(Clock::now() - start).count(), CpuSeconds() - cpu0, ok.load(),
          tavrel::ProfileParseCount() - parses0};
}

bool ReadAll(tavrel::DeviceRecord& record) {
  SilentHost host;
  return tavrel::ReadAllParams(record, host, true) == 0;
}

bool Probe(tavrel::DeviceRecord& record) { return tavrel::SearchDevice(record) == 0; }

// Writes the file and waits until its change lies a file-time tick behind, as a file installed
// or edited before a run does: a parse that might have raced a same-size rewrite is not kept.
void Write(const fs::path& path, const std::string& bytes, bool settle = true) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (settle) std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// The built-in language file with `extraBytes` of further keys, in the file's own encoding.
std::string LanguageFileWithExtraKeys(std::size_t extraBytes) {
  std::string text = tavrel::BuiltinLanguageFileBytes();
  std::u16string extra;
  for (int i = 0; extra.size() * 2 < extraBytes; ++i) {
    const std::string line = "IDS_EXTRA_" + std::to_string(i) + "=填充的文本，用来把语言文件撑大\r\n";
    for (char16_t u : tavrel::Utf8ToUtf16(line)) extra.push_back(u);
  }
  for (char16_t u : extra) {
    text.push_back(static_cast<char>(u & 0xFF));
    text.push_back(static_cast<char>(u >> 8));
  }
  return text;
}

std::string DeviceDll(std::size_t bytes) {
  std::string text = "[remark]\r\ndevPre=KX\r\nKX-SIM-3=the third device\r\n";
  for (int i = 0; text.size() < bytes; ++i) text += "ALIAS-" + std::to_string(i) + "=an alias nobody has\r\n";
  return text;
}

void Print(const char* what, const Run& small, const Run& large, int count) {
  std::printf("%s\n", what);
  std::printf("  small file: %8.1f ms wall, %7.3f s cpu, %d/%d ok, %zu parses\n", small.seconds * 1e3, small.cpu,
              small.ok, count, small.parses);
  std::printf("  large file: %8.1f ms wall, %7.3f s cpu, %d/%d ok, %zu parses\n", large.seconds * 1e3, large.cpu,
              large.ok, count, large.parses);
  std::printf("  ratio large/small: wall %.2f, cpu %.2f\n", large.seconds / small.seconds, large.cpu / small.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const int devices = argc > 1 ? std::atoi(argv[1]) : 50;
  if (devices < 1 || devices > 250) {
    std::fprintf(stderr, "usage: bench_large_files [DEVICES]   (1 to 250)\n");
    return 2;
  }
  const auto home = tavrel::bench::UseScratchHome();
  const fs::path languageFile = tavrel::LanguagePath();

  kxsim::DeviceSettings settings;
  settings.portCount = 2;
  settings.extKind = 1;
  settings.extGroups.resize(4);
  kxsim::TestBench bench(devices, settings);

  AllAtOnce(bench, devices, ReadAll);  // warms the simulator and the files
  const Run shippedRead = AllAtOnce(bench, devices, ReadAll);
  Write(languageFile, LanguageFileWithExtraKeys(2u << 20));
  AllAtOnce(bench, 1, ReadAll);
  const Run largeRead = AllAtOnce(bench, devices, ReadAll);
  std::printf("language file: shipped, then %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(languageFile)));
  Print("full read of every device at once", shippedRead, largeRead, devices);

  Write(home / "device.dll", DeviceDll(200));
  AllAtOnce(bench, devices, Probe);
  const Run smallProbe = AllAtOnce(bench, devices, Probe);
  Write(home / "device.dll", DeviceDll(30u << 20));
  AllAtOnce(bench, 1, Probe);
  const Run largeProbe = AllAtOnce(bench, devices, Probe);
  std::printf("device.dll: 200 bytes, then %ju bytes\n",
              static_cast<std::uintmax_t>(fs::file_size(home / "device.dll")));
  Print("probe of every device at once", smallProbe, largeProbe, devices);
  // The devices probed the moment the large file changed share the parses it needs.
  Write(home / "device.dll", DeviceDll((30u << 20) + 100), false);
  const Run freshProbe = AllAtOnce(bench, devices, Probe);
  std::printf("  large file written just before: %8.1f ms wall, %7.3f s cpu, %d/%d ok, %zu parses\n",
              freshProbe.seconds * 1e3, freshProbe.cpu, freshProbe.ok, devices, freshProbe.parses);

  std::error_code ec;
  fs::remove_all(home, ec);
  return shippedRead.ok == devices && largeRead.ok == devices && smallProbe.ok == devices && largeProbe.ok == devices &&
                 freshProbe.ok == devices
             ? 0
             : 1;
}
