#include "ui/about_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>

#include <QPushButton>
#include "base/paths.h"
#include "lang/language.h"
#include "support/temp_home.h"

#include "support/find_child.h"

namespace tavrel {
namespace {

class AboutDlgTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  std::filesystem::path Notes() const { return Home() / "update.dll"; }
};

struct NotesRow {
  const char* name;
  std::string bytes;
  std::u16string shown;
};

class AboutNotesTest : public AboutDlgTest, public ::testing::WithParamInterface<NotesRow> {};

TEST_P(AboutNotesTest, ShowsUpdateDllAsUtf16Le) {
  const NotesRow& row = GetParam();
  WriteBytes(Notes(), row.bytes);
  CAboutDlg dialog;
  // Built without QString::fromUtf16, which would take a leading byte-order mark away.
  const QString expected(reinterpret_cast<const QChar*>(row.shown.data()), static_cast<qsizetype>(row.shown.size()));
  EXPECT_EQ(test::Child<QPlainTextEdit>(dialog, "notesBox")->toPlainText(), expected);
}

using namespace std::string_literals;

const NotesRow kNotesRows[] = {
    {"ByteOrderMarkIsKeptAsFirstCharacter", test::Utf16LeFile("V4.3 更新"), u"\uFEFFV4.3 更新"},
    {"FinalOddByteIsDropped", "A\0B\0C"s, u"AB"},
    {"NoByteOrderMarkNeeded", "O\0K\0"s, u"OK"},
    {"SurrogatePair", "\x3D\xD8\x00\xDE"s, u"\U0001F600"},
    {"OneByteFileIsEmpty", "A", u""},
    {"EmptyFile", "", u""},
    {"TextEndsAtAZeroCharacter", "A\0\0\0B\0"s, u"A"},
};

INSTANTIATE_TEST_SUITE_P(Rows, AboutNotesTest, ::testing::ValuesIn(kNotesRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutDlgTest, MissingOrUnreadableNotesLeaveTheBoxEmpty) {
  {
    CAboutDlg dialog;
    EXPECT_TRUE(test::Child<QPlainTextEdit>(dialog, "notesBox")->toPlainText().isEmpty());
  }
  std::filesystem::create_directories(Notes());
  {
    CAboutDlg dialog;
    EXPECT_TRUE(test::Child<QPlainTextEdit>(dialog, "notesBox")->toPlainText().isEmpty()) << "a folder is not opened";
  }
}

TEST_F(AboutDlgTest, NamesTheModeAndTheFoldersInUse) {
  CAboutDlg dialog;
  const QString text = test::Child<QLabel>(dialog, "pathsText")->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("mode: portable (TAVREL_HOME)\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString((Home() / "CfgFiles" / "SysConfig.ini").string())));
  EXPECT_TRUE(text.contains(QString::fromStdString((Home() / "Language").string())));
}

TEST_F(AboutDlgTest, TextsComeFromTheLanguageFile) {
  {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于 Tavrel"));
    EXPECT_EQ(test::Child<QLabel>(dialog, "versionText")->text(), QStringLiteral("版本: V4.3.00"));
    EXPECT_EQ(test::Child<QLabel>(dialog, "serialText")->text(), QStringLiteral("SN: 2018090800001"));
    EXPECT_EQ(test::Child<QPushButton>(dialog, "okButton")->text(), QStringLiteral("确定"));
  }
  WriteBytes(Home() / "Language" / "en.ini",
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDD100_Title=About it\r\n"
                               "IDS_ABOUT_VERSION=Release %s\r\nIDD100_1050=Other\r\n"));
  ASSERT_EQ(SelectLanguage("English"), "English");
  CAboutDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About it"));
  EXPECT_EQ(test::Child<QLabel>(dialog, "productName")->text(), QStringLiteral("Other"));
  EXPECT_EQ(test::Child<QLabel>(dialog, "versionText")->text(), QStringLiteral("Release V4.3.00"));
  EXPECT_EQ(test::Child<QLabel>(dialog, "serialText")->text(), QStringLiteral("SN: 2018090800001"));
  EXPECT_EQ(test::Child<QPushButton>(dialog, "okButton")->text(), QStringLiteral("OK"));  // built-in English
  EXPECT_EQ(test::Child<QPlainTextEdit>(dialog, "notesBox")->accessibleName(), QStringLiteral("Release notes"));
  EXPECT_TRUE(test::Child<QPlainTextEdit>(dialog, "notesBox")->isReadOnly());
}

}  // namespace
}  // namespace tavrel
