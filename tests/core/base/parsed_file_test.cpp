#include "base/parsed_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace tavrel
