// The window program answers --help and --version on the terminal, with no display and no window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace tavrel {
namespace {

class GuiCommandLineTest : public test::TempHome {
 protected:
  // Neither an X nor a Wayland display, and no platform chosen: opening a window would fail.
  test::CliRun RunWithoutDisplay(const std::string& args) {
    return test::RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " TAVREL_GUI_PATH, args);
  }
  test::CliRun RunOffscreen(const std::string& args) {
    return test::RunProgram("env QT_QPA_PLATFORM=offscreen " TAVREL_GUI_PATH, args);
  }
  // The window's start writes the language file; an answered option leaves the folder alone.
  bool StartedTheWindow() const { return std::filesystem::exists(Home() / "Language"); }
};

TEST_F(GuiCommandLineTest, VersionPrintsTheProjectVersion) {
  for (const char* option : {"--version", "-v"}) {
    for (const test::CliRun& run : {RunWithoutDisplay(option), RunOffscreen(option)}) {
      EXPECT_EQ(run.exitCode, 0) << option << ": " << run.err;
      EXPECT_EQ(run.out, std::string("tavrel ") + TAVREL_EXPECTED_VERSION + "\n");
    }
  }
  EXPECT_FALSE(StartedTheWindow());
}

TEST_F(GuiCommandLineTest, HelpListsTheOptions) {
  for (const char* option : {"--help", "-h"}) {
    const test::CliRun run = RunWithoutDisplay(option);
    EXPECT_EQ(run.exitCode, 0) << option << ": " << run.err;
    EXPECT_EQ(run.out.rfind("Usage: tavrel [options]\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--help"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(StartedTheWindow());
}

TEST_F(GuiCommandLineTest, UnknownArgumentsAreRefusedBeforeTheWindowOpens) {
  struct Row {
    const char* args;
    const char* said;
  };
  const Row rows[] = {{"--frobnicate", "Unknown option 'frobnicate'"}, {"stray", "unexpected argument: stray"}};
  for (const Row& row : rows) {
    const test::CliRun run = RunOffscreen(row.args);
    EXPECT_EQ(run.exitCode, 1) << row.args;
    EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(StartedTheWindow());
}

}  // namespace
}  // namespace tavrel
