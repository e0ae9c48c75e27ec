#include "base/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel {
namespace {

TEST(PathsTest, HomeOverrideAndExecutableFolder) {
  ::setenv("TAVREL_HOME", "/tmp/somewhere", 1);
  InitPaths();
  EXPECT_EQ(ExeDir(), std::filesystem::path("/tmp/somewhere"));
  EXPECT_EQ(SettingsPath(), std::filesystem::path("/tmp/somewhere/CfgFiles/SysConfig.ini"));

  ::unsetenv("TAVREL_HOME");
  InitPaths();
  // Without the override it is this test executable's own folder, whatever the working folder.
  EXPECT_TRUE(std::filesystem::exists(ExeDir() / "base_tests"));
}

}  // namespace
}  // namespace tavrel
