#include "ui/option_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/ini_file.h"
#include "base/paths.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/temp_home.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

class OptionDlgTest : public test::TempHome {
 protected:
  struct Controls {
    explicit Controls(const QDialog& d)
        : languageLabel(test::Child<QLabel>(d, "languageLabel")),
          passwordLabel(test::Child<QLabel>(d, "passwordLabel")),
          languageList(test::Child<QComboBox>(d, "languageList")),
          allowMacChange(test::Child<QCheckBox>(d, "allowMacChange")),
          allowParamChange(test::Child<QCheckBox>(d, "allowParamChange")),
          showPassword(test::Child<QCheckBox>(d, "showPassword")),
          unlockPassword(test::Child<QLineEdit>(d, "unlockPassword")),
          okButton(test::Child<QPushButton>(d, "okButton")),
          cancelButton(test::Child<QPushButton>(d, "cancelButton")) {}
    QLabel* languageLabel;
    QLabel* passwordLabel;
    QComboBox* languageList;
    QCheckBox* allowMacChange;
    QCheckBox* allowParamChange;
    QCheckBox* showPassword;
    QLineEdit* unlockPassword;
    QPushButton* okButton;
    QPushButton* cancelButton;
  };

  void SetUp() override {
    TempHome::SetUp();
    // The settings folder exists as in an installed copy: profile writes never create folders.
    std::filesystem::create_directories(SettingsFolder());
    SelectLanguage("");  // writes the built-in Chinese file and records its name
    Prompts::UseTestAnswers(true);
  }

  // A language file as translators ship them: UTF-16LE with BOM and CR LF.
  void WriteLanguage(const std::string& file, const std::string& name, const std::string& strings = {}) {
    WriteBytes(Home() / "Language" / file,
               test::Utf16LeFile("[Setting]\r\nLanguage=" + name + "\r\n[String]\r\n" + strings));
  }

  static QStringList Entries(const CDlgOption& dialog) {
    QStringList entries;
    const QComboBox* list = Controls(dialog).languageList;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
  }

  AppSettings settings_;
  int mainTextsApplied_ = 0;
  std::function<void()> applyMainTexts_ = [this] { ++mainTextsApplied_; };
};

TEST_F(OptionDlgTest, OpensWithTheStoredValuesAndTemplateTexts) {
  settings_.allowMacChange = 0;
  settings_.allowParamChange = 1;
  settings_.unlockPassword = "in-memory";
  {
    // A hand edit the rules would not allow: shown as it is.
    AppSettings saved;
    saved.unlockPassword = "stored-pw";
    saved.allowMacChange = 1;
    saved.allowParamChange = 0;
    ASSERT_TRUE(SaveSettings(saved));
  }
  CDlgOption dialog(settings_, applyMainTexts_);
  const Controls ui(dialog);
  EXPECT_TRUE(ui.allowMacChange->isChecked());
  EXPECT_FALSE(ui.allowParamChange->isChecked());
  EXPECT_EQ(ui.unlockPassword->text(), QStringLiteral("stored-pw"));
  EXPECT_EQ(ui.unlockPassword->echoMode(), QLineEdit::Password);
  // Opening takes the stored values over for the whole program.
  EXPECT_EQ(settings_.allowMacChange, 1);
  EXPECT_EQ(settings_.allowParamChange, 0);
  EXPECT_EQ(settings_.unlockPassword, "stored-pw");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("参数设置"));
  EXPECT_EQ(ui.languageLabel->text(), QStringLiteral("语言:"));
  EXPECT_EQ(ui.passwordLabel->text(), QStringLiteral("设备解锁密码:"));
  EXPECT_EQ(ui.languageLabel->buddy(), ui.languageList);
  EXPECT_EQ(ui.passwordLabel->buddy(), ui.unlockPassword);
  EXPECT_EQ(mainTextsApplied_, 0) << "filling the list is not a language switch";
}

struct ClickRow {
  const char* name;
  bool mac, param;  // shown before the click
  bool clickMac;    // which box is clicked
  bool macAfter, paramAfter;
};

class OptionClickTest : public OptionDlgTest, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(OptionClickTest, MacChangeIsNeverLeftAllowedWithoutParameterChange) {
  const ClickRow& row = GetParam();
  AppSettings stored;
  stored.allowMacChange = row.mac ? 1 : 0;
  stored.allowParamChange = row.param ? 1 : 0;
  ASSERT_TRUE(SaveSettings(stored));
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(row.clickMac ? ui.allowMacChange : ui.allowParamChange, Qt::LeftButton, {},
                    QPoint(8, (row.clickMac ? ui.allowMacChange : ui.allowParamChange)->height() / 2));
  EXPECT_EQ(ui.allowMacChange->isChecked(), row.macAfter);
  EXPECT_EQ(ui.allowParamChange->isChecked(), row.paramAfter);
}

const ClickRow kClickRows[] = {
    {"CheckingMacChecksParam", false, false, true, true, true},
    {"CheckingMacWithParamAlreadyOn", false, true, true, true, true},
    {"UncheckingMacLeavesParam", true, true, true, false, true},
    {"UncheckingParamUnchecksMac", true, true, false, false, false},
    {"CheckingParamLeavesMacOff", false, false, false, false, true},
    // A hand-edited file may hold MAC change without parameter change; clicks then go on as usual.
    {"CheckingParamFromHandEditedState", true, false, false, true, true},
    {"UncheckingMacFromHandEditedState", true, false, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, OptionClickTest, ::testing::ValuesIn(kClickRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct SelectionRow {
  const char* name;
  const char* recorded;  // nullptr: no Setting/Language key
  int selected;          // index in the sorted list, -1 for none
};

class OptionLanguageListTest : public OptionDlgTest, public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(OptionLanguageListTest, ListIsSortedAndTheRecordedNameSelectsTheFirstEntryItBegins) {
  const SelectionRow& row = GetParam();
  // File order differs from sorted order, and one name is a prefix of another.
  WriteLanguage("a.ini", "English (UK)");
  WriteLanguage("b.ini", "Deutsch");
  WriteLanguage("c.ini", "english");
  WriteLanguage("d.ini", "");
  WriteBytes(Home() / "Language" / "notes.txt", test::Utf16LeFile("[Setting]\r\nLanguage=Notes\r\n"));
  std::filesystem::create_directories(Home() / "Language" / "folder.ini");
  const auto settingsPath = SettingsPath();
  if (row.recorded != nullptr) {
    ASSERT_TRUE(ProfileWriteString(settingsPath, "Setting", "Language", row.recorded));
  } else {
    WriteBytes(settingsPath, "[CommnParam]\r\nMacWrEnable=0\r\n");
  }
  const std::string settingsBefore = ReadBytes(settingsPath);

  CDlgOption dialog(settings_, applyMainTexts_);
  EXPECT_EQ(Entries(dialog), (QStringList{QStringLiteral("Deutsch"), QStringLiteral("english"),
                                          QStringLiteral("English (UK)"), QStringLiteral("简体中文")}));
  EXPECT_EQ(Controls(dialog).languageList->currentIndex(), row.selected);
  EXPECT_EQ(mainTextsApplied_, 0);
  EXPECT_EQ(ReadBytes(settingsPath), settingsBefore) << "opening records no language";
}

const SelectionRow kSelectionRows[] = {
    {"ExactNameBeforeLongerOne", "english", 1}, {"CaseIgnored", "ENGLISH", 1},
    {"LongerName", "english (uk)", 2},          {"PrefixOfEntries", "Deu", 0},
    {"NoEntryBeginsWithIt", "Français", -1},    {"MissingKeyMeansChinese", nullptr, 3},
};

INSTANTIATE_TEST_SUITE_P(Rows, OptionLanguageListTest, ::testing::ValuesIn(kSelectionRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionDlgTest, NoLanguageFileGivesAnEmptyList) {
  std::filesystem::remove_all(Home() / "Language");
  CDlgOption dialog(settings_, applyMainTexts_);
  EXPECT_EQ(Controls(dialog).languageList->count(), 0);
  EXPECT_EQ(Controls(dialog).languageList->currentIndex(), -1);
}

TEST_F(OptionDlgTest, EachNameIsListedOnceAndChoosesItsFirstFile) {
  WriteLanguage("en1.ini", "English", "IDD141_Title=first\r\n");
  WriteLanguage("en2.ini", "English", "IDD141_Title=second\r\n");
  CDlgOption dialog(settings_, applyMainTexts_);
  EXPECT_EQ(Entries(dialog), (QStringList{QStringLiteral("English"), QStringLiteral("简体中文")}));
  Controls(dialog).languageList->setCurrentIndex(0);
  EXPECT_EQ(LanguagePath(), Home() / "Language" / "en1.ini");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("first"));
}

TEST_F(OptionDlgTest, ChoosingALanguageSwitchesAtOnceAndSurvivesCancel) {
  WriteLanguage("en.ini", "English",
                "IDD141_Title=Options\r\nIDD141_1084= Language:\r\nIDD141_1035=Allow MAC change\r\n"
                "IDD141_1036=Allow parameter change\r\nIDD141_2=Cancel\r\nIDS_REMIND=Reminder\r\n");
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  ASSERT_EQ(Entries(dialog), (QStringList{QStringLiteral("English"), QStringLiteral("简体中文")}));
  ASSERT_EQ(ui.languageList->currentIndex(), 1);

  ui.languageList->setFocus();
  QTest::keyClick(ui.languageList, Qt::Key_Up);
  ASSERT_EQ(ui.languageList->currentIndex(), 0);
  EXPECT_EQ(mainTextsApplied_, 1);
  EXPECT_EQ(LanguagePath(), Home() / "Language" / "en.ini");
  EXPECT_EQ(LangText("IDS_REMIND"), "Reminder");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
  EXPECT_EQ(ui.languageLabel->text(), QStringLiteral("Language:"));
  EXPECT_EQ(ui.allowMacChange->text(), QStringLiteral("Allow MAC change"));
  EXPECT_EQ(ui.cancelButton->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(ui.passwordLabel->text(), QStringLiteral("Device unlock password:"))
      << "a key the file lacks: built-in English";

  QTest::mouseClick(ui.cancelButton, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(ProfileReadString(SettingsPath(), "Setting", "Language", "", 99), "English");
  EXPECT_EQ(LanguagePath(), Home() / "Language" / "en.ini");
}

TEST_F(OptionDlgTest, OkStoresTheValuesWithTheProtectedPassword) {
  const std::string password = "Pa55-word-longer-than-19";
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(ui.allowMacChange, Qt::LeftButton, {}, QPoint(8, ui.allowMacChange->height() / 2));
  ui.unlockPassword->clear();
  QTest::keyClicks(ui.unlockPassword, QString::fromStdString(password));
  QTest::mouseClick(ui.okButton, Qt::LeftButton);

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(settings_.allowMacChange, 1);
  EXPECT_EQ(settings_.allowParamChange, 1);
  EXPECT_EQ(settings_.unlockPassword, password) << "used in full until the next load";
  EXPECT_EQ(ProfileReadString(SettingsPath(), "CommnParam", "MacWrEnable", "", 9), "1");
  EXPECT_EQ(ProfileReadString(SettingsPath(), "CommnParam", "DevParamWrEnable", "", 9), "1");
  const std::string file = ReadBytes(SettingsPath());
  EXPECT_EQ(file.find("Pa55"), std::string::npos) << "the password is not stored in clear";
  EXPECT_TRUE(Prompts::ShownMessages().empty());

  AppSettings next;
  CDlgOption reopened(next, applyMainTexts_);
  EXPECT_EQ(Controls(reopened).unlockPassword->text(), QString::fromStdString(password.substr(0, 19)));
  EXPECT_EQ(Controls(reopened).allowMacChange->isChecked(), true);
}

struct SaveFailureRow {
  const char* name;
  bool keyFolderIsAFile;  // otherwise the settings file is a folder
};

class OptionSaveFailureTest : public OptionDlgTest, public ::testing::WithParamInterface<SaveFailureRow> {};

// A folder or a file in the way stops the writes for root as well, unlike permissions.
TEST_P(OptionSaveFailureTest, OkTellsTheUserAndKeepsTheValuesInMemory) {
  if (GetParam().keyFolderIsAFile) {
    WriteBytes(ConfigHome() / "tavrel", "in the way");
  } else {
    std::filesystem::remove(SettingsPath());
    std::filesystem::create_directories(SettingsPath());
  }
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(ui.allowMacChange, Qt::LeftButton, {}, QPoint(8, ui.allowMacChange->height() / 2));
  ui.unlockPassword->setText(QStringLiteral("kept-in-memory"));
  QTest::mouseClick(ui.okButton, Qt::LeftButton);

  EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the dialog still closes";
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  const Prompts::Shown& shown = Prompts::ShownMessages().front();
  EXPECT_EQ(shown.text.toStdString(),
            "设置未能保存：设置文件夹不可写，或无法生成保护解锁密码的密钥。新的设置仅在本次运行期间有效");
  EXPECT_EQ(shown.caption.toStdString(), LangText("IDS_REMIND"));
  EXPECT_EQ(shown.icon, QMessageBox::Warning);
  EXPECT_EQ(settings_.allowMacChange, 1);
  EXPECT_EQ(settings_.allowParamChange, 1);
  EXPECT_EQ(settings_.unlockPassword, "kept-in-memory");
  EXPECT_EQ(ProfileReadString(SettingsPath(), "CommnParam", "DevRegSec", "", 999), "");
}

const SaveFailureRow kSaveFailureRows[] = {
    {"SettingsFileIsAFolder", false},
    {"KeyFolderIsAFile", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, OptionSaveFailureTest, ::testing::ValuesIn(kSaveFailureRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionDlgTest, CancelStoresNothing) {
  ASSERT_TRUE(SaveSettings(settings_));
  const std::string before = ReadBytes(SettingsPath());
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  const std::string loadedPassword = settings_.unlockPassword;
  QTest::mouseClick(ui.allowMacChange, Qt::LeftButton, {}, QPoint(8, ui.allowMacChange->height() / 2));
  ui.unlockPassword->setText(QStringLiteral("changed"));
  QTest::keyClick(&dialog, Qt::Key_Escape);

  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(settings_.allowMacChange, 0);
  EXPECT_EQ(settings_.unlockPassword, loadedPassword);
  EXPECT_EQ(ReadBytes(SettingsPath()), before);
}

TEST_F(OptionDlgTest, ShowCheckBoxRevealsThePassword) {
  CDlgOption dialog(settings_, applyMainTexts_);
  dialog.show();
  const Controls ui(dialog);
  QTest::mouseClick(ui.showPassword, Qt::LeftButton, {}, QPoint(8, ui.showPassword->height() / 2));
  EXPECT_EQ(ui.unlockPassword->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(ui.showPassword, Qt::LeftButton, {}, QPoint(8, ui.showPassword->height() / 2));
  EXPECT_EQ(ui.unlockPassword->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace tavrel
