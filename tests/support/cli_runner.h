#pragma once

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "base/paths.h"
#include "support/temp_home.h"

namespace tavrel::test {

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with the given arguments (shell words) and standard input in the test's home
// folder, keeping both output streams. Each run has files of its own, so runs may overlap.
inline CliRun RunProgram(const std::string& program, const std::string& args, const std::string& input = "") {
  static std::atomic<int> counter{0};
  const std::string stem = ExeDir().string() + "/run" + std::to_string(counter.fetch_add(1));
  const std::string inputFile = stem + ".in";
  const std::string errFile = stem + ".err";
  TempHome::WriteBytes(inputFile, input);
  const std::string command = program + " " + args + " <" + inputFile + " 2>" + errFile;
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = TempHome::ReadBytes(errFile);
  return run;
}

#ifdef TAVREL_CLI_PATH
inline CliRun RunCli(const std::string& args, const std::string& input = "") {
  return RunProgram(TAVREL_CLI_PATH, args, input);
}
#endif

}  // namespace tavrel::test
