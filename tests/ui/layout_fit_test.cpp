// No text of a window is cut, in Chinese or in English, whether the window was opened in that
// language or the language was switched while it was open.
#include "ui/layout_fit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"
#include "support/find_child.h"
#include "support/log_host.h"
#include "support/sample_record.h"
#include "support/temp_home.h"
#include "ui/about_dlg.h"
#include "ui/add_dev_dlg.h"
#include "ui/device_task.h"
#include "ui/edit_pwd_dlg.h"
#include "ui/ext_edit_dlg.h"
#include "ui/ip_report_dlg.h"
#include "ui/option_dlg.h"
#include "ui/port_edit_dlg.h"
#include "ui/prompts.h"
#include "ui/qt_translation.h"
#include "ui/quick_cfg_dlg.h"
#include "ui/search_addr_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/vcom_cfg_dlg.h"

namespace tavrel {
namespace {

using test::Child;

constexpr const char* kEnglish = "English";
constexpr const char* kChinese = "简体中文";

std::string Where(const QWidget* w, const QString& text) {
  return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " \"" + text.toStdString() +
         "\"";
}

// Each text below `root`, as it is shown now, that has less room than it needs: labels, buttons,
// group titles, tabs, a progress bar's text, and the headings and cells of tables (the last
// column of a table stretches, and scrolls, so it is left out).
std::vector<std::string> CutTexts(const QWidget* root) {
  std::vector<std::string> cut;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
      const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                          : label->width() >= label->sizeHint().width();
      if (!fits) cut.push_back(Where(w, label->text()));
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w);
               button != nullptr && !button->text().isEmpty() && button->width() < button->sizeHint().width()) {
      cut.push_back(Where(w, button->text()));
    } else if (auto* group = qobject_cast<const QGroupBox*>(w);
               group != nullptr && group->width() < group->minimumSizeHint().width()) {
      cut.push_back(Where(w, group->title()));
    } else if (auto* tabs = qobject_cast<const QTabBar*>(w);
               tabs != nullptr && tabs->count() > 0 && tabs->width() < tabs->sizeHint().width()) {
      cut.push_back(Where(w, tabs->tabText(tabs->count() - 1)));
    } else if (auto* bar = qobject_cast<const QProgressBar*>(w); bar != nullptr && bar->isTextVisible()) {
      if (bar->width() < bar->fontMetrics().horizontalAdvance(bar->text())) cut.push_back(Where(w, bar->text()));
    } else if (auto* view = qobject_cast<const QTableView*>(w); view != nullptr && view->model() != nullptr) {
      const QHeaderView* header = view->horizontalHeader();
      const QAbstractItemView* cells = view;
      for (int c = 0; c + 1 < header->count(); ++c) {
        const QString heading = view->model()->headerData(c, Qt::Horizontal).toString();
        if (view->columnWidth(c) < header->sectionSizeHint(c)) cut.push_back(Where(w, heading));
        if (view->columnWidth(c) < cells->sizeHintForColumn(c))
          cut.push_back(Where(w, heading + QStringLiteral(" cells")));
      }
    }
  }
  return cut;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

class LayoutFitTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(Home() / "CfgFiles");
    Prompts::UseTestAnswers(true);
  }

  void TearDown() override {
    SelectLanguage(kChinese);
    ApplyQtTranslation();
    Prompts::UseTestAnswers(false);
    TempHome::TearDown();
  }

  static void Switch(const char* language) {
    ASSERT_EQ(SelectLanguage(language), language);
    ApplyQtTranslation();
  }

  static void Shown(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
  }

  // Every tab of the main window in turn, each checked as it is shown.
  static std::vector<std::string> CutOnEveryTab(CTavrelDlg& window, const std::string& language) {
    std::vector<std::string> cut;
    QTabWidget* tabs = window.Widgets()->tabs;
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      for (const std::string& line : CutTexts(&window)) {
        cut.push_back(language + ", " + tabs->tabText(i).toStdString() + ": " + line);
      }
    }
    return cut;
  }

  AppSettings settings_;
  std::shared_ptr<test::LogHost> host_ = std::make_shared<test::LogHost>();
  DeviceRecordPtr record_ = test::SampleRecord(8, 1);
};

struct DialogCase {
  const char* name;
  std::function<std::unique_ptr<QWidget>(AppSettings&, const DeviceRecordPtr&, std::shared_ptr<FlowHost>)> make;
};

const DialogCase kDialogs[] = {
    {"Options", [](AppSettings& s, auto&, auto) { return std::make_unique<CDlgOption>(s, nullptr); }},
    {"ChangePassword", [](AppSettings&, auto& r, auto h) { return std::make_unique<CDlgEditPwd>(r, h); }},
    {"QuickConfiguration", [](AppSettings&, auto& r, auto) { return std::make_unique<CDlgQuickCfg>(*r); }},
    {"IpReport", [](AppSettings&, auto&, auto h) { return std::make_unique<CDlgIPReport>(h, nullptr); }},
    {"VirtualSerialPort", [](AppSettings&, auto& r, auto h) { return std::make_unique<CDlgVComCfg>(*r, h); }},
    {"About", [](AppSettings&, auto&, auto) { return std::make_unique<CAboutDlg>(); }},
    {"AddDevice", [](AppSettings& s, auto&, auto h) { return std::make_unique<CDlgAddDev>(s, h); }},
    {"SearchRange",
     [](AppSettings&, auto&, auto) {
       return std::make_unique<CDlgSearchAddr>(SearchRange{TextToIp("127.0.0.1"), TextToIp("127.0.0.254")});
     }},
    {"PortEdit", [](AppSettings&, auto&, auto) { return std::make_unique<CDlgPortEdit>(); }},
    {"ExtendedGroupAdd",
     [](AppSettings&, auto&, auto) { return std::make_unique<CDlgExtEdit>(CDlgExtEdit::kAdd, ExtEditValues{}); }},
    {"ExtendedGroupModify",
     [](AppSettings&, auto&, auto) {
       return std::make_unique<CDlgExtEdit>(CDlgExtEdit::kModify,
                                            ExtEditValues{1, 5000, TextToIp("192.168.1.5"), 9000});
     }},
    {"DeviceWait",
     [](AppSettings&, auto&, auto) {
       return std::make_unique<DeviceWaitBox>(QString::fromStdString(LangText("IDS_RESTART")), nullptr);
     }},
};

class DialogFit : public LayoutFitTest, public ::testing::WithParamInterface<std::tuple<DialogCase, const char*>> {};

TEST_P(DialogFit, NoTextIsCut) {
  const auto& [dialog, language] = GetParam();
  Switch(language);
  const std::unique_ptr<QWidget> window = dialog.make(settings_, record_, host_);
  Shown(*window);
  EXPECT_EQ(Listed(CutTexts(window.get())), "");
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, DialogFit,
                         ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::Values(kChinese, kEnglish)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == kEnglish ? "_English" : "_Chinese");
                         });

// The main window, opened in English, stays open across switches: every page, the device list
// and the progress text fit each language in turn, at the window's first size and at its
// smallest, and the Extended page's list takes the new headings and marks.
TEST_F(LayoutFitTest, MainWindowPagesFitAfterEachSwitch) {
  Switch(kEnglish);
  CTavrelDlg window;
  window.SetReadStarter([](DeviceRecordPtr, bool) {});
  Shown(window);
  window.Host()->PostDeviceUpdate(record_);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Widgets()->tabs->count(), 5);
  auto* groups = Child<QTableWidget>(window, "groupList");
  ASSERT_GT(groups->rowCount(), 0);
  QProgressBar* bar = window.Widgets()->progressBar;
  bar->setTextVisible(true);

  std::vector<std::string> cut;
  for (const char* language : {kEnglish, kChinese, kEnglish}) {
    Switch(language);
    window.ApplyMainTexts();
    bar->setFormat(QString::fromStdString(FirmwareProgressText(123, 400, std::chrono::milliseconds{15000})));
    for (const std::string& line : CutOnEveryTab(window, language)) cut.push_back(line);
    // Made as small as it lets itself be, the window still shows every text whole.
    const QSize normal = window.size();
    window.resize(window.minimumSizeHint());
    QCoreApplication::processEvents();
    EXPECT_LT(window.width() * window.height(), normal.width() * normal.height()) << language;
    for (const std::string& line : CutOnEveryTab(window, language)) cut.push_back("smallest, " + line);
    window.resize(normal);
    EXPECT_EQ(groups->horizontalHeaderItem(0)->text().toStdString(), LangText("IDS_USED")) << language;
    EXPECT_EQ(groups->item(0, 0)->text().toStdString(), LangText("IDS_USED")) << language;
  }
  EXPECT_EQ(Listed(cut), "");
}

// A switch made while the shown device has no extended groups reaches the hidden Extended page
// too: the next device with groups shows it in the new language.
TEST_F(LayoutFitTest, HiddenExtendedPageTakesTheTextsOfASwitch) {
  Switch(kChinese);
  CTavrelDlg window;
  window.SetReadStarter([](DeviceRecordPtr, bool) {});
  Shown(window);
  auto plain = test::SampleRecord(2, 0);
  plain->CurrentIp = plain->DevIp = TextToIp("127.0.0.3");
  window.Host()->PostDeviceUpdate(plain);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Widgets()->tabs->count(), 4);

  Switch(kEnglish);
  window.ApplyMainTexts();
  window.Host()->PostDeviceUpdate(record_);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Widgets()->tabs->count(), 5);
  QWidget* extended = window.Widgets()->tabs->widget(4);
  EXPECT_EQ(window.Widgets()->tabs->tabText(4).toStdString(), LangText("IDS_TAB_EXT"));
  EXPECT_EQ(Child<QPushButton>(*extended, "addButton")->text().toStdString(), LangDialogText("IDD129_1003"));
  EXPECT_EQ(Child<QTableWidget>(*extended, "groupList")->horizontalHeaderItem(1)->text().toStdString(),
            LangText("IDS_NET_PROTOCOL"));
  EXPECT_EQ(Listed(CutOnEveryTab(window, kEnglish)), "");
}

// The options dialog is open while the language changes: after each switch it has exactly the
// size its texts need, larger for English and smaller again for Chinese, and nothing is cut.
TEST_F(LayoutFitTest, OptionsDialogSizesToItsTextsOnALiveSwitch) {
  // Each built-in language in use once leaves its file, so that the list offers both.
  Switch(kEnglish);
  Switch(kChinese);
  CDlgOption dialog(settings_, nullptr);
  Shown(dialog);
  auto* list = Child<QComboBox>(dialog, "languageList");
  const QSize chinese = dialog.size();
  std::vector<std::string> cut;
  for (const char* language : {kEnglish, kChinese}) {
    const int index = list->findText(QString::fromUtf8(language));
    ASSERT_GE(index, 0) << language;
    list->setCurrentIndex(index);
    QCoreApplication::processEvents();
    EXPECT_EQ(LangText("IDS_BTN_OK"), language == kEnglish ? "OK" : "确定");
    EXPECT_EQ(dialog.size(), dialog.sizeHint()) << language;
    if (language == kEnglish) {
      EXPECT_GT(dialog.width(), chinese.width());
    }
    for (const std::string& line : CutTexts(&dialog)) cut.push_back(std::string(language) + ": " + line);
  }
  EXPECT_EQ(dialog.size(), chinese);
  EXPECT_EQ(Listed(cut), "");
}

// A column narrower than its heading grows to it; one that is wide enough keeps its width.
TEST_F(LayoutFitTest, ColumnsGrowToTheirHeadingsOnly) {
  QTableWidget table(2, 3);
  table.setHorizontalHeaderLabels(
      {QStringLiteral("Enabled for every group"), QStringLiteral("Port"), QStringLiteral("Remote")});
  table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("a cell much longer than its heading")));
  table.setColumnWidth(0, 20);
  table.setColumnWidth(1, 20);
  table.setColumnWidth(2, 400);
  const QAbstractItemView* cells = &table;
  GrowColumnsToHeadings(&table);
  EXPECT_EQ(table.columnWidth(0), table.horizontalHeader()->sectionSizeHint(0));
  EXPECT_GT(table.columnWidth(0), 20);
  EXPECT_LT(table.columnWidth(1), cells->sizeHintForColumn(1));
  EXPECT_EQ(table.columnWidth(2), 400);
  GrowColumnsToTexts(&table);
  EXPECT_EQ(table.columnWidth(1), cells->sizeHintForColumn(1));
  EXPECT_EQ(table.columnWidth(2), 400);
}

// A box kept wide enough for 19 letters shows 19 of the widest at once, masked or not, without
// scrolling; a 20th plain one makes it scroll, so the box is no wider than it must be.
TEST_F(LayoutFitTest, BoxShowsItsWholeCharsWithoutScrolling) {
  // How far the cursor at the end of `text` lies from the cursor at its start, once both have
  // been shown: the same as in a box with room to spare when nothing scrolled, less when the
  // start scrolled away.
  const auto endOffset = [](QLineEdit& box, const QString& text) {
    box.setText(text);
    box.setCursorPosition(0);
    QCoreApplication::processEvents();
    const int start = box.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    box.setCursorPosition(static_cast<int>(text.size()));
    QCoreApplication::processEvents();
    return box.inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - start;
  };
  const QString nineteen(19, QLatin1Char('W'));
  const QString twenty(20, QLatin1Char('W'));
  for (const QLineEdit::EchoMode mode : {QLineEdit::Normal, QLineEdit::Password}) {
    QLineEdit roomy;
    roomy.setEchoMode(mode);
    roomy.resize(1000, roomy.sizeHint().height());
    Shown(roomy);
    QLineEdit box;
    box.setEchoMode(mode);
    ShowWholeChars(&box, 19);
    box.resize(box.minimumWidth(), box.sizeHint().height());
    Shown(box);
    ASSERT_EQ(box.width(), box.minimumWidth());
    EXPECT_EQ(endOffset(box, nineteen), endOffset(roomy, nineteen)) << mode;
    if (mode == QLineEdit::Normal) {
      // Masks are narrower than a W, so only the plain text can show that the box is snug.
      EXPECT_LT(endOffset(box, twenty), endOffset(roomy, twenty));
    }
  }
}

}  // namespace
}  // namespace tavrel
