// Several devices selected in the main window's list: which one is current, what a newly listed
// device does to the selection, and Firmware update and Restart run on all of them at once
// against simulated devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <random>

#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "maintenance/firmware_package.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "sim/wire.h"
#include "support/temp_home.h"
#include "ui/device_list_model.h"
#include "ui/fleet_outcome_dialog.h"
#include "ui/ipv4_edit.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace wire = kxsim::wire;
using kxsim::test::TextFrame;

// The complete frame a simulated device must receive for a restart. Tests compare whole request
// lists with it, so an extra or repeated request fails them too.
const Bytes kSave = TextFrame(wire::kSaveAndRestart, "saver");

// Keeps the order of the records, so comparisons with its result also check the order of the
// selection.
std::vector<std::string> Addresses(const std::vector<DeviceRecordPtr>& records) {
  std::vector<std::string> texts;
  for (const DeviceRecordPtr& record : records) texts.push_back(IpToText(record->CurrentIp));
  return texts;
}

// The window with its read workers idle, so each test decides what the records hold.
class SelectionTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::UseTestAnswers(true);
    window_ = std::make_unique<CTavrelDlg>();
    // Replaced before any device is listed, because listing a device can start a read and a real
    // one would change the record under test.
    window_->SetReadStarter([](DeviceRecordPtr, bool) {});
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // A derived fixture may have destroyed the window already; resetting an empty pointer does
  // nothing.
  void TearDown() override {
    window_.reset();
    Prompts::UseTestAnswers(false);
    TempHome::TearDown();
  }

  // Posts a new record as if a device had answered and processes the events, so the row exists on
  // return. Rows are ordered by address, not by the order of the calls.
  DeviceRecordPtr List(const char* ip, const char* name = "KX") {
    auto record = std::make_shared<DeviceRecord>(TextToIp(ip));
    record->DisplayName = name;
    record->DevIp = TextToIp(ip);
    window_->Host()->PostDeviceUpdate(record);
    QCoreApplication::processEvents();
    return record;
  }

  QTableView* ListView() const { return window_->Widgets()->deviceList; }
  // Clicks with real mouse events, so Ctrl and Shift take the view's own selection rules. The
  // rectangle is relative to the viewport, which therefore receives the click.
  void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QRect cell = ListView()->visualRect(ListView()->model()->index(row, DeviceListModel::kAddressColumn));
    QTest::mouseClick(ListView()->viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  // Reads the address field on the page, not the record, which shows whether the page was filled
  // again.
  std::string PageDevIp() const { return IpToText(window_->findChild<Ipv4Edit*>(QStringLiteral("devIp"))->Address()); }
  std::vector<std::string> Selected() const { return Addresses(window_->SelectedRecords()); }

  std::unique_ptr<CTavrelDlg> window_;
};

TEST_F(SelectionTest, CtrlAndShiftSelectSeveralAndTheFocusedRowStaysCurrent) {
  const DeviceRecordPtr a = List("127.0.0.10");
  const DeviceRecordPtr b = List("127.0.0.20");
  const DeviceRecordPtr c = List("127.0.0.30");
  Click(0);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.10"}));
  EXPECT_EQ(window_->CurrentDevice(), a);

  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.10", "127.0.0.30"}));
  EXPECT_EQ(window_->CurrentDevice(), c) << "the row clicked last is the one looked at";
  EXPECT_EQ(PageDevIp(), "127.0.0.30");
  // The record's flag follows the current device, not the selection: the first device is still
  // selected in the list, but its flag is 0.
  EXPECT_EQ(c->Selected, 1);
  EXPECT_EQ(a->Selected, 0);

  // The range starts at the row of the last Ctrl click, row 2, and so reaches back over rows 0 to
  // 2.
  Click(0, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.10", "127.0.0.20", "127.0.0.30"}));
  EXPECT_EQ(window_->CurrentDevice(), a);
  EXPECT_EQ(PageDevIp(), "127.0.0.10");

  // Ctrl on a selected row deselects it but still moves the focus there, so the current device
  // ends up outside the selection.
  Click(1, Qt::ControlModifier);  // takes the row out again
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.10", "127.0.0.30"}));
  EXPECT_EQ(window_->CurrentDevice(), b) << "the focused row, even when it is not selected";
  EXPECT_EQ(PageDevIp(), "127.0.0.20");

  Click(2);  // a plain click is one device again
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.30"}));
  EXPECT_EQ(window_->CurrentDevice(), c);
}

TEST_F(SelectionTest, NewDeviceWhileSeveralAreSelectedChangesNeitherCurrentNorSelection) {
  List("127.0.0.10");
  List("127.0.0.20");
  List("127.0.0.30");
  Click(0);
  Click(2, Qt::ShiftModifier);
  Click(1, Qt::ControlModifier);
  Click(1, Qt::ControlModifier);  // one selected block again, with the middle row focused
  const std::vector<std::string> selected{"127.0.0.10", "127.0.0.20", "127.0.0.30"};
  ASSERT_EQ(Selected(), selected);
  const DeviceRecordPtr current = window_->CurrentDevice();
  ASSERT_EQ(IpToText(current->CurrentIp), "127.0.0.20");
  // Serves as a marker: filling the page again would replace this text with the device's own
  // address, 127.0.0.20.
  window_->findChild<Ipv4Edit*>(QStringLiteral("devIp"))->SetAddress(TextToIp("10.1.2.3"));  // being edited

  // Ahead of the block, inside it and behind it.
  for (const char* ip : {"127.0.0.5", "127.0.0.15", "127.0.0.25", "127.0.0.40"}) {
    const DeviceRecordPtr added = List(ip);
    EXPECT_EQ(window_->CurrentDevice(), current) << ip;
    EXPECT_EQ(Selected(), selected) << ip;
    EXPECT_EQ(added->Selected, 0) << ip;
    // The view's current index must move with the device. It starts at row 1, the new rows .5 and
    // .15 push it to 3, and .25 and .40 come after it and leave it there.
    EXPECT_EQ(ListView()->currentIndex().row(), window_->DeviceList()->RowOf(current.get())) << ip;
    EXPECT_EQ(PageDevIp(), "10.1.2.3") << ip << ": the pages were not filled again";
  }
  EXPECT_EQ(window_->Records().size(), 7u);

  // One row selected: a new device becomes current and the only selected row, as before.
  Click(0);
  // With a single row selected the rule is the opposite: the new device takes over selection,
  // current device and pages.
  const DeviceRecordPtr next = List("127.0.0.50");
  EXPECT_EQ(window_->CurrentDevice(), next);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"127.0.0.50"}));
  EXPECT_EQ(PageDevIp(), "127.0.0.50");
}

// Devices on loopback, all of them listed and selected unless a test says otherwise.
class FleetWindowTest : public SelectionTest {
 protected:
  // Some expected texts contain this number or depend on it, such as "0/3" and the 21 packets, so
  // changing it means changing them too.
  static constexpr int kDevices = 3;

  void SetUp() override {
    SelectionTest::SetUp();
    bench_ = std::make_unique<kxsim::TestBench>(kDevices, kxsim::DeviceSettings{}, 0);
    for (int i = 0; i < kDevices; ++i) {
      // The records are kept here as well, because their busy flags tell the tests when a device's
      // work has ended.
      records_.push_back(CreateDeviceRecord(bench_->AddressOf(i)));
      window_->Host()->PostDeviceUpdate(records_.back());
    }
    // The posted devices must have become rows before selectAll, which selects only what is
    // already listed.
    QCoreApplication::processEvents();
    ListView()->selectAll();
    // The window reads the package key from the settings; it has to be the same key that
    // ChoosePackage encrypts with.
    WriteBytes(SettingsPath(), "[Firmware]\nPackageKey=00112233445566778899AABBCCDDEEFF0123456789ABCDEF\n");
  }

  void TearDown() override {
    // Waits until no record is busy, since work still under way uses both the window and the
    // simulated devices.
    for (const DeviceRecordPtr& record : records_) QTRY_VERIFY_WITH_TIMEOUT(!record->busy, 15000);
    for (FleetOutcomeDialog* dialog : window_->findChildren<FleetOutcomeDialog*>()) dialog->close();
    // The window goes before the simulated devices it talks to. The base class resets the same
    // pointer again, which then does nothing.
    window_.reset();
    bench_.reset();
    SelectionTest::TearDown();
  }

  // The fixed seed gives the same image in each run, so a failure can be repeated.
  static Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  }

  // Builds a real package from `image`, stores it in the temporary home and queues its path as the
  // answer to the next file prompt. It must run before the command that asks for the file.
  void ChoosePackage(const Bytes& image) {
    const auto package = EncodePackage(image, *ParsePackageKey("00112233445566778899AABBCCDDEEFF0123456789ABCDEF"));
    ASSERT_TRUE(package.has_value());
    const auto path = Home() / "update.tqf";
    WriteBytes(path, std::string_view(reinterpret_cast<const char*>(package->data()), package->size()));
    Prompts::QueueFileName(QString::fromStdString(path.string()));
  }

  void Trigger(int command) { window_->CommandAction(command)->trigger(); }

  // The outcome dialog once the run has ended; meanwhile checks that `ready` stays clear while
  // any device still runs (but `heldElsewhere`, which the test itself keeps busy).
  FleetOutcomeDialog* WaitForOutcome(int heldElsewhere = -1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      // Looked for before the busy flags, so `ready` is no longer checked once the run has ended
      // and the dialog is there.
      if (auto* dialog = window_->findChild<FleetOutcomeDialog*>()) return dialog;
      bool running = false;
      // A device held by the test keeps its flag set after the run is over. Counting it as running
      // would demand a clear `ready` for too long.
      for (int i = 0; i < kDevices; ++i) running = running || (i != heldElsewhere && records_[i]->busy);
      if (running) {
        EXPECT_EQ(window_->Host()->ready, 0) << "a device still runs";
      }
      // Runs the event loop, without which the window could not process the progress or open the
      // dialog.
      QTest::qWait(5);
    }
    ADD_FAILURE() << "no outcome dialog";
    return nullptr;
  }

  // Gives the visible cells of each row without the time. A firmware row has five cells, ending in
  // the packets; a restart row has four, as its packets column is hidden, and ends in the outcome.
  static std::vector<std::vector<std::string>> Rows(const FleetOutcomeDialog& dialog) {
    std::vector<std::vector<std::string>> rows;
    const QTableWidget* table = dialog.Table();
    for (int r = 0; r < table->rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < table->columnCount(); ++c) {
        if (!table->isColumnHidden(c)) row.push_back(table->item(r, c)->text().toStdString());
      }
      row.pop_back();  // the time, which only has to be there
      rows.push_back(row);
    }
    return rows;
  }

  std::string Ip(int i) const { return IpToText(bench_->AddressOf(i)); }
  std::string Log() const { return window_->Widgets()->logBox->toPlainText().toStdString(); }

  std::unique_ptr<kxsim::TestBench> bench_;
  std::vector<DeviceRecordPtr> records_;
};

TEST_F(FleetWindowTest, FirmwareReachesEverySelectedDeviceAtOnceAndOneDialogListsTheOutcomes) {
  const Bytes image = RandomBytes(1201, 21);  // seven packets
  ChoosePackage(image);
  // The delay of 60 ms for each data packet makes seven packets last about 420 ms, long enough to
  // look at the window during the run. The second device gets a fault of its own below, which
  // refuses packet 2.
  for (int i = 0; i < kDevices; ++i) (*bench_)[i].SetFault(wire::kFirmwareData, kxsim::Fault{.delayMs = 60});
  (*bench_)[1].SetFault(wire::kFirmwareData,
                        kxsim::Fault{.delayMs = 60, .packet = 2, .refuseStatus = wire::kStatusRejected});
  // Queued first because the question is asked inside the trigger call.
  Prompts::QueueAnswer(QMessageBox::Yes);
  Trigger(CTavrelDlg::kFirmware);

  ASSERT_EQ(Prompts::ShownMessages().size(), 1u) << "one question, then the package prompt";
  EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), "将为选中的3台设备更新固件，是否继续？");
  // With No as the default button, pressing Enter by habit does not start an update of several
  // devices.
  EXPECT_EQ(Prompts::ShownMessages()[0].defaultButton, QMessageBox::No);
  EXPECT_EQ(window_->Host()->ready, 0);
  // Called directly so that the enabled states checked next reflect the run that has just begun.
  window_->UpdateMenuStates();
  EXPECT_FALSE(window_->CommandAction(CTavrelDlg::kFirmware)->isEnabled()) << "one run at a time";
  EXPECT_FALSE(window_->Widgets()->readButton->isEnabled());

  // The uploads run side by side, not one after the other.
  QTRY_VERIFY_WITH_TIMEOUT(records_[0]->busy && records_[1]->busy && records_[2]->busy, 5000);
  QProgressBar* bar = window_->Widgets()->progressBar;
  // The total is 3 devices times 7 packets = 21. The number sent so far changes while the test
  // looks, so only the start and the end of the text are compared.
  QTRY_VERIFY_WITH_TIMEOUT(bar->isTextVisible() &&
                               bar->text().startsWith(QStringLiteral("已完成 0/3 台设备，已发送 ")) &&
                               bar->text().endsWith(QStringLiteral("/21 个数据包")),
                           5000);
  // The bar has a fixed scale of 1000 steps instead of one step for each packet.
  EXPECT_EQ(bar->maximum(), 1000);

  // Closing asks, as during the upload of one device.
  Prompts::QueueAnswer(QMessageBox::No);
  // close() returns false when the window refuses, so the No kept it open and the uploads go on.
  EXPECT_FALSE(window_->close());
  ASSERT_EQ(Prompts::ShownMessages().size(), 2u);
  EXPECT_EQ(Prompts::ShownMessages()[1].text.toStdString(), LangText("IDS_EXIT_WHILE_WRITING"));

  FleetOutcomeDialog* dialog = WaitForOutcome();
  ASSERT_NE(dialog, nullptr);
  // Compares with the plain image, so this also covers the unpacking and the order of the packets.
  // The refused device must not count an update at all.
  EXPECT_EQ((*bench_)[0].FirmwareImage(), image);
  EXPECT_EQ((*bench_)[2].FirmwareImage(), image);
  EXPECT_EQ((*bench_)[1].FirmwareUpdates(), 0);
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u) << "no box of a device's own";
  EXPECT_EQ(window_->Host()->ready, 1);
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "固件更新");
  EXPECT_EQ(dialog->Summary()->text().toStdString(), "共3台设备：2台成功，1台失败，0台正忙已跳过");
  using Row = std::vector<std::string>;
  // The refused packet is included in the count: the error names packet 2 and the cell shows 2/7.
  // The devices on either side of the failure still finish 7/7.
  EXPECT_EQ(Rows(*dialog), (std::vector<Row>{
                               {"1", "", Ip(0), "成功", "7/7"},
                               {"2", "", Ip(1), "失败：传送固件第2个包时出错：失败（设备状态 1）", "2/7"},
                               {"3", "", Ip(2), "成功", "7/7"},
                           }));
  EXPECT_NE(Log().find(Ip(1) + "：传送固件第2个包时出错"), std::string::npos) << "each line names its device";
  EXPECT_NE(Log().find(Ip(2) + "：重启设备 成功"), std::string::npos);
  // When the run ends the text disappears but the bar stays full, even though one device stopped
  // early.
  QTRY_VERIFY_WITH_TIMEOUT(!bar->isTextVisible(), 5000);
  EXPECT_EQ(bar->value(), bar->maximum());

  dialog->close();
  EXPECT_TRUE(window_->close()) << "nothing runs any more: no question";
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u);
}

TEST_F(FleetWindowTest, RestartOfTwoSelectedAndNoToTheQuestionSendsNothing) {
  // The fixture selected all devices, so the selection is rebuilt with only the first and the
  // third.
  ListView()->clearSelection();
  Click(0);
  Click(2, Qt::ControlModifier);
  (*bench_)[2].SetFault(wire::kSaveAndRestart, kxsim::Fault{.refuseStatus = wire::kStatusLocked});

  Prompts::QueueAnswer(QMessageBox::No);
  Trigger(CTavrelDlg::kRestart);
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(Prompts::ShownMessages()[0].text.toStdString(), "将重启选中的2台设备，是否继续？");
  // Leaves time for a request sent by mistake to arrive; checking at once would pass even if one
  // were on its way.
  QTest::qWait(100);
  for (int i = 0; i < kDevices; ++i) EXPECT_TRUE((*bench_)[i].Requests().empty()) << i;

  Prompts::QueueAnswer(QMessageBox::Yes);
  Trigger(CTavrelDlg::kRestart);
  // Read right after the trigger, while the wait box is still up and before the loop below
  // processes the answers.
  auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName().toStdString(), "deviceWaitBox") << "the box of one device's restart";
  FleetOutcomeDialog* dialog = WaitForOutcome();
  ASSERT_NE(dialog, nullptr);
  // One frame and no more: the device that was restarted is not asked twice.
  EXPECT_EQ((*bench_)[0].Requests(), std::vector<Bytes>{kSave});
  EXPECT_TRUE((*bench_)[1].Requests().empty()) << "not selected";
  EXPECT_EQ((*bench_)[2].Requests(), std::vector<Bytes>{kSave});
  EXPECT_EQ(dialog->windowTitle().toStdString(), "重启设备");
  EXPECT_TRUE(dialog->Table()->isColumnHidden(FleetOutcomeDialog::kPacketsColumn));
  using Row = std::vector<std::string>;
  const std::vector<Row> rows = Rows(*dialog);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{"1", "", Ip(0), "成功"}));
  EXPECT_EQ(rows[1][2], Ip(2));
  // Only the start is compared; the rest of the text describes the device's refusal.
  EXPECT_TRUE(rows[1][3].starts_with("失败：")) << rows[1][3];
  EXPECT_EQ(dialog->Summary()->text().toStdString(), "共2台设备：1台成功，1台失败，0台正忙已跳过");
  // These are the two questions. The failure of the third device appears in the list and the log,
  // without a message box.
  EXPECT_EQ(Prompts::ShownMessages().size(), 2u);
  EXPECT_NE(Log().find(Ip(0) + "：成功重启设备！"), std::string::npos);
  EXPECT_NE(Log().find(Ip(2) + "：重启设备出错"), std::string::npos);
}

TEST_F(FleetWindowTest, BusyDeviceIsSkippedAndListed) {
  struct Case {
    int command;
    const char* lastCell;  // the packets for a firmware update, else the outcome
  };
  const Bytes image = RandomBytes(1050, 22);
  for (const Case& c : {Case{CTavrelDlg::kFirmware, "-"}, Case{CTavrelDlg::kRestart, "设备正忙，已跳过"}}) {
    // The bench is shared by both rounds, so old requests are dropped; otherwise those of the
    // firmware round would satisfy the checks of the restart round.
    for (int i = 0; i < kDevices; ++i) (*bench_)[i].ClearRequests();
    Prompts::UseTestAnswers(true);
    // Set by the test and not by a run, so nothing else clears it; it is reset below.
    records_[1]->busy = true;  // another flow has it
    window_->UpdateMenuStates();
    EXPECT_TRUE(window_->CommandAction(c.command)->isEnabled()) << c.command << ": the others are idle";
    ChoosePackage(image);
    Prompts::QueueAnswer(QMessageBox::Yes);
    Trigger(c.command);
    // Index 1 is the device held above, which the wait must not take for one that still runs.
    FleetOutcomeDialog* dialog = WaitForOutcome(1);
    ASSERT_NE(dialog, nullptr) << c.command;
    EXPECT_TRUE((*bench_)[1].Requests().empty()) << c.command;
    EXPECT_FALSE((*bench_)[0].Requests().empty()) << c.command;
    EXPECT_FALSE((*bench_)[2].Requests().empty()) << c.command;
    const auto rows = Rows(*dialog);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][3], "设备正忙，已跳过") << c.command;
    // A skipped device sent no packets, so the firmware list shows "-". In the restart list that
    // column is hidden and the outcome itself is the last cell.
    EXPECT_EQ(rows[1].back(), c.lastCell) << c.command;
    EXPECT_EQ(dialog->Summary()->text().toStdString(), "共3台设备：2台成功，0台失败，1台正忙已跳过");
    // Read from the table because Rows leaves the time out; a device that never ran has none.
    EXPECT_EQ(dialog->Table()->item(1, FleetOutcomeDialog::kTimeColumn)->text().toStdString(), "-");
    // Must be cleared before the next round and before TearDown, which waits for this flag.
    records_[1]->busy = false;
    dialog->close();
    QCoreApplication::processEvents();
    // Both commands restart the devices, and one that is still restarting could miss the requests
    // of the next round.
    for (int i = 0; i < kDevices; ++i) QTRY_VERIFY_WITH_TIMEOUT(!(*bench_)[i].Restarting(), 5000);
  }
  // The image of the first round is still there after the restart round.
  EXPECT_EQ((*bench_)[0].FirmwareImage(), image);
}

TEST_F(FleetWindowTest, OneSelectedRowWorksOnTheCurrentDeviceAlone) {
  // A plain click replaces the fixture's selection of all devices with this one row.
  Click(1);
  ASSERT_EQ(Selected(), std::vector<std::string>{Ip(1)});
  Trigger(CTavrelDlg::kRestart);
  EXPECT_TRUE(Prompts::ShownMessages().empty()) << "no question for one device";
  // Waits for the modal box as well as the flag, because the device can be finished before the box
  // has closed.
  QTRY_VERIFY_WITH_TIMEOUT(!records_[1]->busy && QApplication::activeModalWidget() == nullptr, 5000);
  EXPECT_EQ((*bench_)[1].Requests(), std::vector<Bytes>{kSave});
  EXPECT_TRUE((*bench_)[0].Requests().empty());
  EXPECT_EQ(window_->findChild<FleetOutcomeDialog*>(), nullptr);
  // Compares the whole log: with one device the line carries no address in front, unlike the lines
  // of a run on several.
  EXPECT_EQ(Log(), "成功重启设备！\n");
}

}  // namespace
}  // namespace tavrel
