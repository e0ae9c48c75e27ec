#include "app/version.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel {
namespace {

TEST(VersionTest, DisplayFormGivesThePatchTwoDigits) {
  struct Row {
    int major, minor, patch;
    const char* shown;
  };
  const Row rows[] = {
      {4, 3, 0, "V4.3.00"},   {4, 3, 7, "V4.3.07"},      {4, 3, 12, "V4.3.12"},
      {10, 0, 5, "V10.0.05"}, {1, 22, 100, "V1.22.100"},
  };
  for (const Row& row : rows) EXPECT_EQ(DisplayVersion(row.major, row.minor, row.patch), row.shown);
}

TEST(VersionTest, ProgramVersionIsTheBuildsProjectVersion) {
  EXPECT_STREQ(ProgramVersion(), TAVREL_EXPECTED_VERSION);
  // Both forms come from one source: "4.3.0" shows as "V4.3.00".
  std::string dotted = ProgramVersion();
  const auto lastDot = dotted.rfind('.');
  const std::string patch = dotted.substr(lastDot + 1);
  dotted = dotted.substr(0, lastDot + 1) + (patch.size() < 2 ? "0" : "") + patch;
  EXPECT_EQ(ProgramDisplayVersion(), "V" + dotted);
}

}  // namespace
}  // namespace tavrel
