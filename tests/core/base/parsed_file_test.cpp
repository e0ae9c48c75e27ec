#include "base/parsed_file.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace tavrel {
namespace {

// The index answers what a full parse answers, for every rule of profile files.
TEST(IniIndexTest, AnswersWhatFindAnswers) {
  using namespace std::string_literals;  // the last line holds a NUL
  const std::string text =
      "orphan=before any section\n"
      "[Remark]\n"
      "devPre = \"KX\" \n"
      "KX-A=first\n"
      "kx-a=second, ignored\n"
      "  ; comment=no\n"
      "empty=\n"
      "[other]\n"
      "KX-A=other section\n"
      "[remark]\n"
      "late=a repeated section is ignored\n"
      "nul\0key=v\n"s;
  const IniFile file = IniFile::FromBytes(std::string_view(text.data(), text.size()));
  const IniIndex index = IniIndex::Build(file);
  const struct {
    const char* section;
    const char* key;
  } rows[] = {{"remark", "devpre"}, {"REMARK", "KX-A"}, {"remark", "empty"},   {"other", "kx-a"}, {"remark", "late"},
              {"remark", "orphan"}, {"", "orphan"},     {"remark", "comment"}, {"missing", "x"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.section) + "/" + row.key);
    const std::optional<std::string> expected = file.Find(row.section, row.key);
    const std::string* actual = index.Find(row.section, row.key);
    ASSERT_EQ(actual != nullptr, expected.has_value());
    if (expected) {
      EXPECT_EQ(*actual, *expected);
    }
  }
  EXPECT_EQ(index.GetString("remark", "devPre", "", 99), "KX");
  EXPECT_EQ(index.GetString("remark", "none", "default", 3), "def");
}

class CachedProfileTest : public test::TempHome {
 protected:
  std::filesystem::path File() const { return ExeDir() / "device.dll"; }
  std::string Value() const { return CachedProfile(File())->GetString("remark", "devPre", "none", 99); }
};

TEST_F(CachedProfileTest, AnUnchangedFileIsSharedAndAnyChangeShowsAtOnce) {
  EXPECT_EQ(Value(), "none") << "a missing file is empty";
  WriteBytes(File(), "[remark]\ndevPre=AA\n");
  EXPECT_EQ(Value(), "AA");
  // A rewrite of the same size at once, within the file system's time tick.
  WriteBytes(File(), "[remark]\ndevPre=BB\n");
  EXPECT_EQ(Value(), "BB");
  // Once the last change lies safely behind a parse, the same snapshot is handed out.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const auto first = CachedProfile(File());
  const auto second = CachedProfile(File());
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(second->GetString("remark", "devPre", "", 99), "BB");

  // Replaced by another file under the same name.
  const auto other = ExeDir() / "other.dll";
  WriteBytes(other, "[remark]\ndevPre=CC\n");
  std::filesystem::rename(other, File());
  EXPECT_EQ(Value(), "CC");
  std::filesystem::remove(File());
  EXPECT_EQ(Value(), "none");
  EXPECT_EQ(first->GetString("remark", "devPre", "", 99), "BB") << "a snapshot held stays as it was";
}

// Workers that all look up a file at once, as a read of many devices logs, share one parse of
// it, whether it was written long ago or just now (when a parse is not kept, so that later
// lookups parse it again).
TEST_F(CachedProfileTest, LookupsAtOnceShareOneParse) {
  std::string bytes = "[remark]\ndevPre=AA\n";
  for (int i = 0; bytes.size() < (4u << 20); ++i) bytes += "ALIAS-" + std::to_string(i) + "=an alias nobody has\n";
  constexpr int kWorkers = 16;
  for (const bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "written long ago" : "written just now");
    WriteBytes(File(), bytes);
    if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::size_t before = ProfileParseCount();
    std::barrier start(kWorkers);
    std::vector<std::shared_ptr<const IniIndex>> seen(kWorkers);
    {
      std::vector<std::jthread> workers;
      for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&, i] {
          start.arrive_and_wait();
          seen[i] = CachedProfile(File());
        });
      }
    }
    const std::size_t parses = ProfileParseCount() - before;
    if (settled) {
      EXPECT_EQ(parses, 1u);
    } else {
      // A worker the scheduler starts only after the shared parse ended parses again.
      EXPECT_LT(parses, static_cast<std::size_t>(kWorkers) / 2);
    }
    for (const auto& index : seen) {
      ASSERT_NE(index, nullptr);
      EXPECT_EQ(index->GetString("remark", "devPre", "", 99), "AA");
      if (settled) {
        EXPECT_EQ(index.get(), seen[0].get());
      }
    }
    // Each time a little larger, so the next round's file has a stamp of its own.
    bytes += "\n";
  }
}

}  // namespace
}  // namespace tavrel
