/*
 * Drives the extension-parameter page through its widgets and checks what reaches the device
 * record and the settings file. Fill copies a record's groups into the table, the add, modify and
 * delete buttons change only that table, and Store writes the rows back to the record. Adding and
 * modifying go through a modal editor, which WithEditor operates from a timer while the click that
 * opened it is still running. The editor remembers confirmed values in the ExtParm section of the
 * settings file, so each test runs on a temporary home folder with prompts answered by the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "support/find_child.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/ext_edit_dlg.h"
#include "ui/ipv4_edit.h"
#include "ui/parm_ext_dlg.h"
#include "ui/prompts.h"

namespace tavrel {
namespace {

using test::Child;

// Fixture with one visible page on an empty temporary home. The helpers look widgets up by object
// name, so renaming one in the page breaks the tests at run time, not at compile time.
class ExtPageTest : public test::TempHome {
 protected:
  // The settings folder, the language and the test answers are in place before the page exists,
  // because the tests compare Chinese texts and a real message box would wait for a user.
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(SettingsFolder());
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
    page_ = std::make_unique<CDlgParmExt>();
    page_->show();
  }

  // The page is destroyed while its temporary home still exists.
  void TearDown() override {
    page_.reset();
    TempHome::TearDown();
  }

  QTableWidget* List() const { return Child<QTableWidget>(*page_, "groupList"); }
  QPushButton* Button(const char* name) const { return Child<QPushButton>(*page_, name); }
  // Returns -1 when no row is selected, the value that the delete case with a single row expects
  // afterwards.
  int SelectedRow() const {
    const QModelIndexList rows = List()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
  }
  // Reads each column without a null check, so a row must have an item in each of its cells.
  QStringList RowTexts(int row) const {
    QStringList texts;
    for (int column = 0; column < List()->columnCount(); ++column) texts << List()->item(row, column)->text();
    return texts;
  }
  // The "-" is the fallback for a missing key, which lets a test tell "nothing was remembered"
  // from a stored value.
  std::string Remembered(const char* key) const { return ProfileReadString(SettingsPath(), "ExtParm", key, "-", 20); }
  std::deque<Prompts::Shown>& Shown() { return Prompts::ShownMessages(); }

  // Does `open`, expecting it to show the editor modally; `act` works the editor and the dialog
  // is cancelled afterwards if `act` left it open, so a test never hangs on it.
  static void WithEditor(const std::function<void()>& open, const std::function<void(CDlgExtEdit&)>& act) {
    // Stays false when the timer finds no editor on top, for example because the click was refused
    // with a message; the check at the end then reports it.
    bool seen = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* editor = qobject_cast<CDlgExtEdit*>(QApplication::activeModalWidget());
      if (editor == nullptr) return;
      seen = true;
      act(*editor);
      // An `act` that confirmed the editor has already hidden it. Rejecting it then would
      // overwrite the accepted result, so only an editor that is still open is cancelled.
      if (editor->isVisible()) editor->reject();
    });
    // Has to start before open(), which does not return until the editor closes; the timer fires
    // inside the editor's own event loop.
    timer.start(0);
    open();
    EXPECT_TRUE(seen) << "no editor was shown";
  }

  // Fills in all four fields and clicks OK. Ports are passed as text so that tests can enter
  // numbers beyond 16 bits, such as "70000".
  static void Confirm(CDlgExtEdit& editor, int mode, const char* localPort, const char* remoteIp,
                      const char* remotePort) {
    Child<QComboBox>(editor, "workMode")->setCurrentIndex(mode);
    Child<QLineEdit>(editor, "localPort")->setText(QString::fromLatin1(localPort));
    Child<Ipv4Edit>(editor, "remoteIp")->SetAddress(TextToIp(remoteIp));
    Child<QLineEdit>(editor, "remotePort")->setText(QString::fromLatin1(remotePort));
    QTest::mouseClick(Child<QPushButton>(editor, "okButton"), Qt::LeftButton);
  }

  std::unique_ptr<CDlgParmExt> page_;
};

TEST_F(ExtPageTest, ListsTheGroupsWithTheirTextsAndNoCheckBoxes) {
  auto record = test::SampleRecord(2, 1, 0);
  // The fields are Used, WorkType, LocalPort, RemoteIp and RemotePort. Work types 0 to 2 have a
  // protocol name, while 3 and 200 lie outside that range and must show "Err". The second group
  // has Used 0, yet its first column carries the same text as the others.
  record->ExtGroups = {{1, 0, 5000, TextToIp("192.168.1.5"), 9000},
                       {0, 2, 65535, TextToIp("10.1.2.3"), 1},
                       {1, 3, 1, 0, 0},
                       {7, 200, 2, 0, 0}};
  page_->Fill(record.get());
  ASSERT_EQ(List()->rowCount(), 4);
  EXPECT_EQ(RowTexts(0), test::Texts({"启用", "TcpServer", "5000", "192.168.1.5", "9000"}));
  EXPECT_EQ(RowTexts(1), test::Texts({"启用", "UDP", "65535", "10.1.2.3", "1"}));
  EXPECT_EQ(RowTexts(2).at(1), QStringLiteral("Err"));
  EXPECT_EQ(RowTexts(3).at(1), QStringLiteral("Err"));
  QStringList headings;
  for (int column = 0; column < 5; ++column) headings << List()->horizontalHeaderItem(column)->text();
  EXPECT_EQ(headings, test::Texts({"启用", "网络协议", "本地端口", "远端IP", "远端端口"}));
  EXPECT_EQ(List()->columnWidth(1), 90);
  for (int row = 0; row < 4; ++row) {
    EXPECT_FALSE(List()->item(row, 0)->flags() & Qt::ItemIsUserCheckable);
    // An item with check state data would be drawn with a box even if the user could not toggle
    // it, so the data itself must be absent.
    EXPECT_FALSE(List()->item(row, 0)->data(Qt::CheckStateRole).isValid());
  }
  EXPECT_FALSE(List()->accessibleName().isEmpty());

  // Used travels with the row and comes back as 0 or 1.
  ASSERT_EQ(page_->Store(record.get()), 0);
  ASSERT_EQ(record->ExtGroups.size(), 4u);
  EXPECT_EQ(record->ExtGroups[0].Used, 1u);
  EXPECT_EQ(record->ExtGroups[1].Used, 0u);
  // The record held 7 here, and any nonzero mark comes back as 1. The work type 200 below is kept
  // as it was, although the table shows it only as "Err".
  EXPECT_EQ(record->ExtGroups[3].Used, 1u);
  EXPECT_EQ(record->ExtGroups[3].WorkType, 200);
  // With no record to write to, Store reports 1 instead of the 0 of a successful store.
  EXPECT_EQ(page_->Store(nullptr), 1);
}

TEST_F(ExtPageTest, ADeviceReporting25GroupsShowsThemAllRefusesAddAndStoresTheFirst20) {
  auto record = test::SampleRecord(2, 1, 25);
  page_->Fill(record.get());
  EXPECT_EQ(List()->rowCount(), 25);
  QTest::mouseClick(Button("addButton"), Qt::LeftButton);  // refused before any editor opens
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, QStringLiteral("最多支持20组扩展参数"));
  EXPECT_EQ(Shown().front().caption, QStringLiteral("提醒"));
  ASSERT_EQ(page_->Store(record.get()), 0);
  ASSERT_EQ(record->ExtGroups.size(), 20u);
  // The sample groups have local ports 5000 plus their index, so 5019 in the last place proves
  // that the first 20 were kept, in order, and the last five dropped.
  EXPECT_EQ(record->ExtGroups[19].LocalPort, 5019);
}

TEST_F(ExtPageTest, With19RowsAddWorksOnceAndThe21stIsRefused) {
  auto record = test::SampleRecord(2, 1, 19);
  page_->Fill(record.get());
  WithEditor([&] { QTest::mouseClick(Button("addButton"), Qt::LeftButton); },
             [](CDlgExtEdit& editor) { Confirm(editor, 1, "70000", "10.0.0.7", "65537"); });
  ASSERT_EQ(List()->rowCount(), 20);
  // Ports are cut to 16 bits when the row is made: 70000 - 65536 = 4464 and 65537 - 65536 = 1.
  EXPECT_EQ(RowTexts(19), test::Texts({"启用", "TcpClient", "4464", "10.0.0.7", "1"}));
  EXPECT_EQ(SelectedRow(), 19);
  EXPECT_EQ(record->ExtGroups.size(), 19u);  // the record waits for the store
  EXPECT_TRUE(Shown().empty());

  // The table now has 20 rows although the record still has 19, so the limit must count rows. No
  // WithEditor is needed because the refusal opens no editor.
  QTest::mouseClick(Button("addButton"), Qt::LeftButton);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, QStringLiteral("最多支持20组扩展参数"));

  ASSERT_EQ(page_->Store(record.get()), 0);
  ASSERT_EQ(record->ExtGroups.size(), 20u);
  const ExtGroup& added = record->ExtGroups[19];
  EXPECT_EQ(added.Used, 1u);
  EXPECT_EQ(added.WorkType, 1);
  EXPECT_EQ(added.LocalPort, 4464);
  EXPECT_EQ(added.RemotePort, 1);
  EXPECT_EQ(added.RemoteIp, TextToIp("10.0.0.7"));
}

TEST_F(ExtPageTest, ACancelledEditorAddsNothing) {
  auto record = test::SampleRecord(2, 1, 2);
  page_->Fill(record.get());
  WithEditor(
      [&] { QTest::mouseClick(Button("addButton"), Qt::LeftButton); },
      [](CDlgExtEdit& editor) { QTest::mouseClick(Child<QPushButton>(editor, "cancelButton"), Qt::LeftButton); });
  EXPECT_EQ(List()->rowCount(), 2);
  // Only a confirmed editor writes to the settings, so the key is still missing.
  EXPECT_EQ(Remembered("LocalPort"), "-");
}

// One deletion: the number of rows before it, the index of the deleted row and the row selected
// afterwards, with -1 for none.
struct DeleteCase {
  const char* name;
  int rows;
  int deleted;
  int selectedAfter;
};

class ExtDelete : public ExtPageTest, public ::testing::WithParamInterface<DeleteCase> {};

// The selection stays at the deleted index unless that was the last row, when it moves up by one.
// With three rows, deleting index 1 leaves 1 selected and deleting index 2 also leaves 1.
TEST_P(ExtDelete, SelectsTheRowThatTookThePlaceOrTheNewLast) {
  const DeleteCase& c = GetParam();
  auto record = test::SampleRecord(2, 1, c.rows);
  page_->Fill(record.get());
  List()->selectRow(c.deleted);
  QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
  ASSERT_EQ(List()->rowCount(), c.rows - 1);
  EXPECT_EQ(SelectedRow(), c.selectedAfter);
  ASSERT_EQ(page_->Store(record.get()), 0);
  // Local ports are 5000 plus the original row, so the port of the deleted row must be gone. When
  // the only row was deleted the loop has nothing to look at, and the row count above does the
  // checking.
  for (const ExtGroup& g : record->ExtGroups) EXPECT_NE(g.LocalPort, 5000 + c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtDelete,
                         ::testing::Values(DeleteCase{"LastOfThree", 3, 2, 1}, DeleteCase{"MiddleOfThree", 3, 1, 1},
                                           DeleteCase{"FirstOfThree", 3, 0, 0}, DeleteCase{"OnlyRow", 1, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtPageTest, ModifyAndDeleteWithoutASelectedRowAreRefused) {
  auto record = test::SampleRecord(2, 1, 2);
  page_->Fill(record.get());
  // Makes sure that nothing is selected, whatever Fill did, so both buttons meet the missing
  // selection.
  List()->clearSelection();
  QTest::mouseClick(Button("modifyButton"), Qt::LeftButton);
  QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("请先选中要修改的行"));
  EXPECT_EQ(Shown()[1].text, QStringLiteral("请先选中要删除的行"));
  EXPECT_EQ(Shown()[1].caption, QStringLiteral("提醒"));
  EXPECT_EQ(List()->rowCount(), 2);
}

TEST_F(ExtPageTest, ModifyEditsTheSelectedRowKeepsItsMarkAndBecomesTheNextAddsDefaults) {
  auto record = test::SampleRecord(2, 1, 3);
  record->ExtGroups[1].Used = 0;
  page_->Fill(record.get());
  List()->selectRow(1);
  WithEditor(
      [&] {
        // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not
        // to the table widget itself.
        const QRect cell = List()->visualItemRect(List()->item(1, 2));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
      },
      [](CDlgExtEdit& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("修改扩展参数"));
        EXPECT_EQ(Child<QPushButton>(editor, "okButton")->text(), QStringLiteral("修改"));
        EXPECT_EQ(Child<QComboBox>(editor, "workMode")->currentIndex(), 1);
        EXPECT_EQ(Child<QLineEdit>(editor, "localPort")->text(), QStringLiteral("5001"));
        EXPECT_EQ(Child<Ipv4Edit>(editor, "remoteIp")->Address(), TextToIp("192.168.1.6"));
        Confirm(editor, 2, "6000", "172.16.0.1", "7000");
      });
  EXPECT_EQ(RowTexts(1), test::Texts({"启用", "UDP", "6000", "172.16.0.1", "7000"}));
  EXPECT_EQ(SelectedRow(), 1);
  // Confirming the editor changed the row only; the record keeps its old port until Store.
  EXPECT_EQ(record->ExtGroups[1].LocalPort, 5001);
  ASSERT_EQ(page_->Store(record.get()), 0);
  // The editor has no field for the mark, so the 0 set above has to survive the edit in the row.
  EXPECT_EQ(record->ExtGroups[1].Used, 0u);
  EXPECT_EQ(record->ExtGroups[1].WorkType, 2);

  EXPECT_EQ(Remembered("WorkType"), "2");
  EXPECT_EQ(Remembered("RemoteIp"), "172.16.0.1");
  EXPECT_EQ(Remembered("LocalPort"), "6000");
  EXPECT_EQ(Remembered("RemotePort"), "7000");
  // Adding now starts from the values just confirmed in modify mode, since both modes share the
  // remembered values.
  WithEditor([&] { QTest::mouseClick(Button("addButton"), Qt::LeftButton); },
             [](CDlgExtEdit& editor) {
               EXPECT_EQ(editor.windowTitle(), QStringLiteral("添加扩展参数"));
               EXPECT_EQ(Child<QComboBox>(editor, "workMode")->currentIndex(), 2);
               EXPECT_EQ(Child<QLineEdit>(editor, "localPort")->text(), QStringLiteral("6000"));
               EXPECT_EQ(Child<QLineEdit>(editor, "remotePort")->text(), QStringLiteral("7000"));
             });
}

TEST_F(ExtPageTest, ARefillDiscardsEditsThatWereNotStored) {
  auto record = test::SampleRecord(2, 1, 3);
  page_->Fill(record.get());
  List()->selectRow(0);
  QTest::mouseClick(Button("deleteButton"), Qt::LeftButton);
  // The deletion existed only in the table, so filling from the unchanged record brings the row
  // with port 5000 back.
  page_->Fill(record.get());
  EXPECT_EQ(List()->rowCount(), 3);
  EXPECT_EQ(RowTexts(0).at(2), QStringLiteral("5000"));
  page_->Fill(nullptr);
  EXPECT_EQ(List()->rowCount(), 0);
}

// Tests the editor without the page's buttons; the fixture is reused for its temporary settings
// and prompt answers.
class ExtEditTest : public ExtPageTest {};

TEST_F(ExtEditTest, AddModeStartsFromTheDefaultsAndTheLanguageTexts) {
  // The values passed in differ from every expected one below: add mode ignores them and takes the
  // remembered values, or built-in defaults when nothing has been remembered, as here.
  CDlgExtEdit editor(CDlgExtEdit::kAdd, {2, 1, 2, 3});
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("添加扩展参数"));
  EXPECT_EQ(Child<QPushButton>(editor, "okButton")->text(), QStringLiteral("添加"));
  EXPECT_EQ(Child<QPushButton>(editor, "cancelButton")->text(), QStringLiteral("取消"));
  EXPECT_EQ(Child<QComboBox>(editor, "workMode")->currentIndex(), 0);
  EXPECT_EQ(Child<QLineEdit>(editor, "localPort")->text(), QStringLiteral("5000"));
  EXPECT_EQ(Child<Ipv4Edit>(editor, "remoteIp")->Address(), TextToIp("192.168.1.5"));
  EXPECT_EQ(Child<QLineEdit>(editor, "remotePort")->text(), QStringLiteral("9000"));
  EXPECT_EQ(Child<QLabel>(editor, "localPortLabel")->buddy(), Child<QLineEdit>(editor, "localPort"));
}

// Leading blanks are skipped and reading stops at the first character that is no digit: "1x" gives
// 1, " 81" gives 81 and "port" gives 0. An unreadable address becomes kNoneAddress instead of an
// error.
TEST_F(ExtEditTest, RememberedValuesAreReadAsTheClassicConversionsDo) {
  ProfileWriteString(SettingsPath(), "ExtParm", "WorkType", "1x");
  ProfileWriteString(SettingsPath(), "ExtParm", "RemoteIp", "not an address");
  ProfileWriteString(SettingsPath(), "ExtParm", "LocalPort", " 81");
  ProfileWriteString(SettingsPath(), "ExtParm", "RemotePort", "port");
  const ExtEditValues values = CDlgExtEdit::RememberedValues();
  EXPECT_EQ(values.workMode, 1);
  EXPECT_EQ(values.remoteIp, kNoneAddress);
  EXPECT_EQ(values.localPort, 81u);
  EXPECT_EQ(values.remotePort, 0u);
}

TEST_F(ExtEditTest, ANonNumericPortKeepsTheEditorOpenAndRemembersNothing) {
  CDlgExtEdit editor(CDlgExtEdit::kModify, {1, 10, TextToIp("1.2.3.4"), 20});
  editor.show();
  Child<QLineEdit>(editor, "remotePort")->setText(QStringLiteral("9a"));
  QTest::mouseClick(Child<QPushButton>(editor, "okButton"), Qt::LeftButton);
  EXPECT_TRUE(editor.isVisible());
  // Rejected is also a dialog's initial result, so this alone would not show that the editor
  // stayed open; the visibility check above does.
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown().front().text, QStringLiteral("请输入一个正整数。"));
  EXPECT_EQ(Remembered("RemotePort"), "-");
  // A failed check leaves the editor's values untouched: still the 20 it was built with, not the 9
  // at the start of "9a".
  EXPECT_EQ(editor.Values().remotePort, 20u);

  Child<QLineEdit>(editor, "remotePort")->setText(QStringLiteral("70000"));
  QTest::mouseClick(Child<QPushButton>(editor, "okButton"), Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(Remembered("RemotePort"), "70000");  // the cut to 16 bits belongs to the group
  // The editor accepts and remembers 70000 in full; only GroupFrom reduces it, to 70000 - 65536 =
  // 4464.
  EXPECT_EQ(CDlgParmExt::GroupFrom(editor.Values(), 1).RemotePort, 4464);
}

}  // namespace
}  // namespace tavrel
