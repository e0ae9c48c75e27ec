// With English recorded from the first start, no window of the program shows a Chinese
// character: not in a visible text, a tooltip or a name given to screen readers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "base/text_format.h"
#include "lang/builtin_language.h"
#include "lang/language.h"
#include "maintenance/firmware_upload.h"
#include "protocol/device_record.h"
#include "support/log_host.h"
#include "support/temp_home.h"
#include "ui/about_dlg.h"
#include "ui/add_dev_dlg.h"
#include "ui/data_exchange.h"
#include "ui/device_task.h"
#include "ui/edit_pwd_dlg.h"
#include "ui/ext_edit_dlg.h"
#include "ui/fleet_outcome_dialog.h"
#include "ui/fleet_progress.h"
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

bool HasChinese(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

// Every text a user or a screen reader meets in `root` and below, each with where it was found.
class TextWalk {
 public:
  void Window(const QWidget* root) {
    Add(root, QStringLiteral("title"), root->windowTitle());
    Widget(root);
    for (const QWidget* w : root->findChildren<QWidget*>()) Widget(w);
  }

  void Add(const QObject* where, const QString& what, const QString& text) {
    if (HasChinese(text)) {
      found_.push_back(where->metaObject()->className() + std::string(" ") + where->objectName().toStdString() + " " +
                       what.toStdString() + ": " + text.toStdString());
    }
  }

  const std::vector<std::string>& Found() const { return found_; }

 private:
  void Widget(const QWidget* w) {
    Add(w, QStringLiteral("tooltip"), w->toolTip());
    Add(w, QStringLiteral("accessible name"), w->accessibleName());
    Add(w, QStringLiteral("status tip"), w->statusTip());
    if (auto* label = qobject_cast<const QLabel*>(w)) Add(w, QStringLiteral("text"), label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) Add(w, QStringLiteral("text"), button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(w)) Add(w, QStringLiteral("title"), group->title());
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
      Add(w, QStringLiteral("text"), edit->text());
      Add(w, QStringLiteral("placeholder"), edit->placeholderText());
    }
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) Add(w, QStringLiteral("text"), plain->toPlainText());
    if (auto* bar = qobject_cast<const QProgressBar*>(w)) Add(w, QStringLiteral("format"), bar->format());
    // The language list shows every language by its own name; those are not the program's texts.
    if (auto* combo = qobject_cast<const QComboBox*>(w);
        combo != nullptr && combo->objectName() != QLatin1String("languageList")) {
      for (int i = 0; i < combo->count(); ++i) Add(w, QStringLiteral("item"), combo->itemText(i));
    }
    if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) Add(w, QStringLiteral("tab"), tabs->tabText(i));
    }
    if (auto* list = qobject_cast<const QListWidget*>(w)) {
      for (int i = 0; i < list->count(); ++i) Add(w, QStringLiteral("item"), list->item(i)->text());
    }
    if (auto* view = qobject_cast<const QTableView*>(w); view != nullptr && view->model() != nullptr) {
      const QAbstractItemModel* model = view->model();
      for (int c = 0; c < model->columnCount(); ++c) {
        Add(w, QStringLiteral("header"), model->headerData(c, Qt::Horizontal).toString());
        // The program's own texts in the cells, such as the outcome of each device.
        for (int r = 0; r < model->rowCount() && r < 100; ++r) {
          Add(w, QStringLiteral("cell"), model->index(r, c).data().toString());
        }
      }
    }
    for (const QAction* action : w->actions()) {
      Add(action, QStringLiteral("action"), action->text());
      Add(action, QStringLiteral("action tooltip"), action->toolTip());
      if (action->menu() != nullptr) Window(action->menu());
    }
  }

  std::vector<std::string> found_;
};

std::string Listed(const std::vector<std::string>& found) {
  std::string out;
  for (const std::string& line : found) out += line + "\n";
  return out;
}

class EnglishTextsTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(Home() / "CfgFiles");
    ASSERT_TRUE(ProfileWriteString(SettingsPath(), "Setting", "Language", "English"));
    ASSERT_EQ(SelectLanguage(""), "English");
    ApplyQtTranslation();
    Prompts::UseTestAnswers(true);
    Prompts::ShownMessages().clear();
  }

  void TearDown() override {
    SelectLanguage("简体中文");
    ApplyQtTranslation();
    Prompts::UseTestAnswers(false);
    TempHome::TearDown();
  }

  static DeviceRecordPtr Device(int ports) {
    auto record = std::make_shared<DeviceRecord>(TextToIp("127.0.0.2"));
    record->DevIp = record->CurrentIp;
    record->DisplayName = "KX-Test";
    record->PortCount = static_cast<std::uint8_t>(ports);
    record->Ports.resize(static_cast<std::size_t>(ports));
    return record;
  }

  // Messages the dialogs showed through the prompts, and modal windows caught while open.
  void WalkShown() {
    for (const auto& shown : Prompts::ShownMessages()) {
      walk_.Add(qApp, QStringLiteral("message"), shown.text);
      walk_.Add(qApp, QStringLiteral("message caption"), shown.caption);
    }
    Prompts::ShownMessages().clear();
  }

  // Walks whatever modal window a call opens, then closes it, so every window a button or a
  // menu command opens is seen as the user would see it.
  void WalkModalsOf(const std::function<void()>& call) {
    auto catcher = std::make_unique<QTimer>();
    QObject::connect(catcher.get(), &QTimer::timeout, catcher.get(), [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        walk_.Window(modal);
        ++modalsSeen_;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->done(QDialog::Rejected);
        } else {
          modal->close();
        }
      }
    });
    catcher->start(20);
    call();
    QTest::qWait(60);
    WalkShown();
  }

  TextWalk walk_;
  int modalsSeen_ = 0;
  std::shared_ptr<test::LogHost> host_ = std::make_shared<test::LogHost>();
};

TEST_F(EnglishTextsTest, MainWindowMenusAndTheWindowsTheyOpen) {
  CTavrelDlg window;
  window.SetReadStarter([](DeviceRecordPtr, bool) {});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  walk_.Window(&window);
  EXPECT_EQ(window.Widgets()->searchButton->text(), QStringLiteral("Search"));

  // Without a device: the buttons and commands say what is missing, or open their windows.
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->isVisible() && button->isEnabled() && button->objectName() != QLatin1String("stopButton")) {
      WalkModalsOf([&] { button->click(); });
    }
  }
  for (int command : {CTavrelDlg::kAbout, CTavrelDlg::kOptions, CTavrelDlg::kIpReport, CTavrelDlg::kChangePassword,
                      CTavrelDlg::kRestart, CTavrelDlg::kFactoryReset, CTavrelDlg::kImport, CTavrelDlg::kExport,
                      CTavrelDlg::kVirtualCom, CTavrelDlg::kQuickConfig, CTavrelDlg::kFirmware}) {
    WalkModalsOf([&] { window.CommandAction(command)->trigger(); });
  }
  // With a device listed: its pages, and the windows that work on it.
  window.Host()->PostDeviceUpdate(Device(2));
  QCoreApplication::processEvents();
  walk_.Window(&window);
  for (int command : {CTavrelDlg::kQuickConfig, CTavrelDlg::kVirtualCom, CTavrelDlg::kChangePassword}) {
    WalkModalsOf([&] { window.CommandAction(command)->trigger(); });
  }
  // With two selected, Restart and Firmware update ask about all of them first (and No ends it).
  const auto second = Device(2);
  second->CurrentIp = TextToIp("127.0.0.3");
  window.Host()->PostDeviceUpdate(second);
  QCoreApplication::processEvents();
  window.Widgets()->deviceList->selectAll();
  for (int command : {CTavrelDlg::kRestart, CTavrelDlg::kFirmware}) {
    const std::size_t before = Prompts::ShownMessages().size();
    WalkModalsOf([&] {
      window.CommandAction(command)->trigger();
      EXPECT_EQ(Prompts::ShownMessages().size(), before + 1) << command << ": the question";
    });
  }
  EXPECT_GE(modalsSeen_, 4);
  EXPECT_EQ(Listed(walk_.Found()), "");
}

TEST_F(EnglishTextsTest, EveryDialogOnItsOwn) {
  AppSettings settings;
  const auto record = Device(8);
  std::vector<std::unique_ptr<QWidget>> windows;
  windows.push_back(std::make_unique<CDlgOption>(settings, nullptr));
  windows.push_back(std::make_unique<CDlgEditPwd>(record, host_));
  windows.push_back(std::make_unique<CDlgQuickCfg>(*record));
  windows.push_back(std::make_unique<CDlgIPReport>(host_, nullptr));
  windows.push_back(std::make_unique<CDlgVComCfg>(*record, host_));
  windows.push_back(std::make_unique<CAboutDlg>());
  windows.push_back(std::make_unique<CDlgAddDev>(settings, host_));
  windows.push_back(std::make_unique<CDlgPortEdit>());
  windows.push_back(std::make_unique<CDlgSearchAddr>(SearchRange{TextToIp("127.0.0.1"), TextToIp("127.0.0.9")}));
  windows.push_back(std::make_unique<CDlgExtEdit>(CDlgExtEdit::kAdd, ExtEditValues{}));
  windows.push_back(std::make_unique<DeviceWaitBox>(QString::fromStdString(LangText("IDS_RESTART")), nullptr));
  // One device of each outcome a run in the window can have, with the texts the runner gives.
  std::vector<FleetOutcome> outcomes(3);
  outcomes[0].state = FleetState::kSucceeded;
  outcomes[0].progress = 9;
  outcomes[1].state = FleetState::kFailed;
  outcomes[1].failureText = FormatText(LangText("IDS_SEND_FIRMWIRE_ERR"), {std::int64_t{2}, LangText("IDS_FAILED")});
  outcomes[2].state = FleetState::kBusy;
  outcomes[2].failureText = LangText("IDS_FLEET_BUSY");
  const std::vector<DeviceRecordPtr> fleet{Device(1), Device(2), Device(4)};
  windows.push_back(
      std::make_unique<FleetOutcomeDialog>(QString::fromStdString(LangText("IDS_FIRM_WIRE")), fleet, outcomes, 7));
  windows.push_back(
      std::make_unique<FleetOutcomeDialog>(QString::fromStdString(LangText("IDS_RESTART")), fleet, outcomes, 0));
  for (const auto& window : windows) {
    window->show();
    walk_.Window(window.get());
  }
  for (const auto& window : windows) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->isVisible() && button->isEnabled()) WalkModalsOf([&] { button->click(); });
    }
  }
  // The framework's checks and the firmware upload's progress.
  walk_.Add(qApp, QStringLiteral("check"),
            ddx::UnsignedMessage() + ddx::IntegerMessage() + ddx::TooLongMessage(19) + ddx::RangeMessage(-5, 99));
  walk_.Add(qApp, QStringLiteral("firmware progress"),
            QString::fromStdString(FirmwareProgressText(0, 40, std::chrono::milliseconds{0}) +
                                   FirmwareProgressText(10, 40, std::chrono::milliseconds{5000})));
  walk_.Add(
      qApp, QStringLiteral("fleet progress"),
      QString::fromStdString(FleetProgress(fleet, host_, 7).BarText() + FleetProgress(fleet, host_, 0).BarText()));
  EXPECT_EQ(Listed(walk_.Found()), "");
}

// After a switch to the longer English texts, the dialog grows to fit them: no label is cut and
// the password box still shows a whole stored password of 19 characters.
TEST_F(EnglishTextsTest, OptionsDialogFitsItsTextsInBothLanguages) {
  AppSettings settings;
  for (const char* language : {"English", "简体中文", "English"}) {
    ASSERT_EQ(SelectLanguage(language), language);
    CDlgOption dialog(settings, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("unlockPassword"));
    ASSERT_NE(box, nullptr);
    box->setText(QString(19, QLatin1Char('W')));
    const int needed = box->fontMetrics().horizontalAdvance(box->text());
    EXPECT_GE(box->width(), needed) << language;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      EXPECT_GE(label->width(), label->sizeHint().width()) << language << " " << label->text().toStdString();
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      EXPECT_GE(button->width(), button->sizeHint().width()) << language << " " << button->text().toStdString();
    }
  }
}

// Qt's own windows follow the language: with the Chinese file its file dialog speaks Chinese,
// after a switch to English it speaks English again.
TEST_F(EnglishTextsTest, QtsOwnTextsSwitchWithTheLanguage) {
  const auto dialogTexts = [] {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    TextWalk walk;
    walk.Window(&dialog);
    return walk.Found();
  };
  EXPECT_EQ(Listed(dialogTexts()), "");
  ASSERT_EQ(SelectLanguage("简体中文"), "简体中文");
  EXPECT_EQ(LanguageLocale(), "zh_CN");
  if (ApplyQtTranslation().isEmpty()) GTEST_SKIP() << "Qt's Chinese translation is not installed";
  EXPECT_FALSE(dialogTexts().empty());
  ASSERT_EQ(SelectLanguage("English"), "English");
  ApplyQtTranslation();
  EXPECT_EQ(Listed(dialogTexts()), "");
}

}  // namespace
}  // namespace tavrel
