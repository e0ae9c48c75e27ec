#include "ui/mnemonics.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <map>
#include <set>

#include "lang/language.h"
#include "support/temp_home.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {
namespace {

TEST(MnemonicTest, MarksTheFirstOccurrenceOrAppendsTheLetter) {
  struct Row {
    const char* text;
    char letter;
    const char* marked;
  };
  const Row rows[] = {
      {"文件", 'F', "文件(&F)"},  // no Latin letter at all
      {"Exit", 'X', "E&xit"},     // either case matches; the text keeps its own
      {"Options", 'O', "&Options"},
      {"Import parameters", 'P', "Im&port parameters"},  // the first occurrence, not the first capital
      {"报告IP", 'I', "报告&IP"},
      {"Tools & more", 'M', "Tools && &more"},  // an '&' of the text shows as itself
      {"A&B", 'B', "A&&&B"},
      {"Help", 'Q', "Help(&Q)"},
      {"Program", '\0', "Program"},
  };
  for (const Row& row : rows) {
    const QChar letter = row.letter == '\0' ? QChar() : QChar::fromLatin1(row.letter);
    EXPECT_EQ(WithMnemonic(QString::fromUtf8(row.text), letter).toStdString(), row.marked) << row.text;
  }
}

class MenuMnemonicTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
  }

  // The access letter of a menu text: the character after its one unescaped '&'.
  static QChar LetterOf(const QString& text) {
    QChar letter;
    int marks = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != QLatin1Char('&')) continue;
      if (text[i + 1] == QLatin1Char('&')) {
        ++i;
        continue;
      }
      letter = text[i + 1].toUpper();
      ++marks;
    }
    return marks == 1 ? letter : QChar();
  }

  // Every menu-bar entry and every item of every drop-down, by its place: "2" for the bar's
  // third entry, "2.1" for that menu's second item.
  static std::map<std::string, QChar> Letters(CTavrelDlg& window) {
    std::map<std::string, QChar> letters;
    const QList<QAction*> bar = window.menuBar()->actions();
    std::set<QChar> barLetters;
    for (qsizetype i = 0; i < bar.size(); ++i) {
      const QChar letter = LetterOf(bar[i]->text());
      EXPECT_FALSE(letter.isNull()) << "no single access letter: " << bar[i]->text().toStdString();
      EXPECT_TRUE(barLetters.insert(letter).second)
          << "letter used twice on the menu bar: " << bar[i]->text().toStdString();
      letters[std::to_string(i)] = letter;
      if (bar[i]->menu() == nullptr) continue;
      std::set<QChar> menuLetters;
      const QList<QAction*> items = bar[i]->menu()->actions();
      for (qsizetype j = 0; j < items.size(); ++j) {
        const QChar itemLetter = LetterOf(items[j]->text());
        EXPECT_FALSE(itemLetter.isNull()) << "no single access letter: " << items[j]->text().toStdString();
        EXPECT_TRUE(menuLetters.insert(itemLetter).second)
            << "letter used twice in a menu: " << items[j]->text().toStdString();
        letters[std::to_string(i) + "." + std::to_string(j)] = itemLetter;
      }
    }
    return letters;
  }
};

TEST_F(MenuMnemonicTest, EveryEntryHasOneLetterTheSameInEveryLanguage) {
  CTavrelDlg window;
  const std::map<std::string, QChar> chinese = Letters(window);
  EXPECT_EQ(chinese.size(), 19u) << "7 menu-bar entries and 12 items";
  EXPECT_EQ(window.CommandAction(CTavrelDlg::kExit)->text().toStdString(), "退出(&X)");

  WriteBytes(Home() / "Language" / "en.ini",
             test::Utf16LeFile("[Setting]\r\nLanguage=English\r\n[String]\r\nIDS_PROGRAM=File\r\nIDS_EXIT=Exit\r\n"
                               "IDS_SAVE_LOG=Save log\r\nIDS_PARMS=Parameters\r\nIDS_OPTION=Options\r\n"
                               "IDS_FAST_IP=Quick setup\r\nIDS_OPER=Operations\r\nIDS_HELP=Help\r\nIDS_ABOUT=About\r\n"
                               "IDS_IMPORT=Import parameters\r\nIDS_EXPORT=Export parameters\r\n"));
  SelectLanguage("English");
  window.ApplyMainTexts();
  EXPECT_EQ(Letters(window), chinese);
  EXPECT_EQ(window.CommandAction(CTavrelDlg::kExit)->text().toStdString(), "E&xit");
  EXPECT_EQ(window.CommandAction(CTavrelDlg::kImport)->text().toStdString(), "&Import parameters");
  EXPECT_EQ(window.CommandAction(CTavrelDlg::kExport)->text().toStdString(), "&Export parameters");
  EXPECT_EQ(window.menuBar()->actions().at(0)->text().toStdString(), "&File");
}

}  // namespace
}  // namespace tavrel
