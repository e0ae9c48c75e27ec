#include "ui/ip_report_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "app/flow_host.h"
#include "base/ini_file.h"
#include "base/ipv4_text.h"
#include "base/paths.h"
#include "lang/language.h"
#include "sim/test_bench.h"
#include "sim/udp_probe.h"
#include "support/find_child.h"
#include "support/log_host.h"
#include "support/temp_home.h"
#include "tools/ip_report_listener.h"
#include "tools/report_port.h"
#include "ui/data_exchange.h"
#include "ui/ip_report_model.h"
#include "ui/port_edit_dlg.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {
namespace {

using kxsim::test::Bytes;
using kxsim::test::kLocalHost;
using kxsim::test::UdpProbe;
using Clock = std::chrono::steady_clock;

const std::string kBeginLine = "开始监听IP报告";
const std::string kExitLine = "IP报告监听线程退出";
constexpr int kArrivalMs = 3000;

using test::LogHost;

// A high port nobody listens on at the moment: the system picks it, and it is given back.
std::uint16_t FreePort() {
  TqSocket probe(0, 6444, 0);
  return probe.Open() ? probe.BoundPort() : 0;
}

// A report in the search-reply layout: FF 79 17, MAC, one port, name, version.
Bytes Report(const std::string& name, std::uint8_t macTail, const std::string& version = "V3.2") {
  Bytes bytes{0xFF, 0x79, 0x17, 0x02, 0x4B, 0x00, 0x00, 0x00, macTail, 0x01};
  for (std::size_t i = 0; i < 10; ++i) bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  for (std::size_t i = 0; i < 6; ++i) bytes.push_back(i < version.size() ? static_cast<std::uint8_t>(version[i]) : 0);
  return bytes;
}

constexpr std::uint32_t kSenderA = 0x7F3B0102;  // 127.59.1.2
constexpr std::uint32_t kSenderB = 0x7F3B0103;
constexpr std::uint32_t kSenderC = 0x7F3B0104;

class IpReportDlgTest : public test::TempHome {
 protected:
  struct Controls {
    explicit Controls(const QDialog& d)
        : list(test::Child<QTableView>(d, "reportList")),
          setPort(test::Child<QPushButton>(d, "setPortButton")),
          start(test::Child<QPushButton>(d, "startButton")),
          stop(test::Child<QPushButton>(d, "stopButton")),
          clear(test::Child<QPushButton>(d, "clearButton")),
          exit(test::Child<QPushButton>(d, "exitButton")) {}
    QTableView* list;
    QPushButton* setPort;
    QPushButton* start;
    QPushButton* stop;
    QPushButton* clear;
    QPushButton* exit;
  };

  void SetUp() override {
    TempHome::SetUp();
    SelectLanguage("");
    Prompts::ShownMessages().clear();
    port_ = FreePort();
    ASSERT_NE(port_, 0);
  }

  // A dialog listening on a port of the test's own.
  std::unique_ptr<CDlgIPReport> Listening() {
    EXPECT_TRUE(SaveReportPort(port_));
    auto dialog = std::make_unique<CDlgIPReport>(host_, nullptr);
    dialog->show();
    QTest::mouseClick(Controls(*dialog).start, Qt::LeftButton);
    EXPECT_TRUE(dialog->Listening());
    return dialog;
  }

  void Send(std::uint32_t from, const Bytes& datagram) const { UdpProbe(from).Send(kLocalHost, datagram, port_); }

  // The texts of one row as the list shows them.
  static std::vector<std::string> RowTexts(const QDialog& dialog, int row) {
    std::vector<std::string> texts;
    const QAbstractItemModel* rows = Controls(dialog).list->model();
    for (int column = 0; column < rows->columnCount(); ++column) {
      const QVariant text = rows->data(rows->index(row, column));
      texts.push_back(text.isValid() ? text.toString().toStdString() : "<none>");
    }
    return texts;
  }

  static int RowCount(const QDialog& dialog) { return Controls(dialog).list->model()->rowCount(); }

  static bool WaitForCell(const QDialog& dialog, int row, int column, const QString& text) {
    const QAbstractItemModel* rows = Controls(dialog).list->model();
    return QTest::qWaitFor(
        [&] { return rows->rowCount() > row && rows->data(rows->index(row, column)).toString() == text; }, kArrivalMs);
  }

  static std::string Mac(std::uint8_t tail) {
    char text[18];
    std::snprintf(text, sizeof text, "02-4B-00-00-00-%02X", tail);
    return text;
  }

  std::shared_ptr<LogHost> host_ = std::make_shared<LogHost>();
  std::uint16_t port_ = 0;
};

TEST_F(IpReportDlgTest, OpensOnPort9999WithTheSixColumns) {
  ASSERT_FALSE(std::filesystem::exists(SettingsPath()));
  CDlgIPReport dialog(host_, nullptr);
  EXPECT_EQ(dialog.ListeningPort(), 9999);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("IP报告测试"));
  const Controls c(dialog);
  EXPECT_EQ(c.setPort->text(), QStringLiteral("设置"));
  EXPECT_EQ(c.start->text(), QStringLiteral("启动"));
  EXPECT_EQ(c.stop->text(), QStringLiteral("停止"));
  EXPECT_EQ(c.clear->text(), QStringLiteral("清空"));
  EXPECT_EQ(c.exit->text(), QStringLiteral("退出"));
  const QStringList headings{QStringLiteral("序号"),    QStringLiteral("模块"), QStringLiteral("模块IP"),
                             QStringLiteral("MAC地址"), QStringLiteral("版本"), QStringLiteral("次数")};
  const int widths[] = {50, 100, 120, 130, 60, 50};
  ASSERT_EQ(c.list->model()->columnCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.list->model()->headerData(i, Qt::Horizontal).toString(), headings[i]);
    EXPECT_EQ(c.list->columnWidth(i), widths[i]) << i;
  }
  EXPECT_EQ(c.list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(c.list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(c.list->accessibleName().isEmpty());
  EXPECT_FALSE(dialog.Listening());
  for (QPushButton* button : {c.setPort, c.start, c.stop, c.clear, c.exit}) EXPECT_TRUE(button->isEnabled());
}

TEST_F(IpReportDlgTest, SetPortIsStoredAndTheNextOpeningListensThere) {
  {
    CDlgIPReport dialog(host_, nullptr);
    dialog.show();
    QString shownText;
    QTimer::singleShot(0, &dialog, [&] {
      auto* edit = dialog.findChild<CDlgPortEdit*>();
      ASSERT_NE(edit, nullptr);
      auto* box = test::Child<QLineEdit>(*edit, "portEdit");
      shownText = box->text();
      box->setText(QString::number(port_));
      QTest::mouseClick(test::Child<QPushButton>(*edit, "okButton"), Qt::LeftButton);
    });
    QTest::mouseClick(Controls(dialog).setPort, Qt::LeftButton);
    EXPECT_EQ(shownText, QStringLiteral("9999"));
    EXPECT_EQ(dialog.ListeningPort(), port_);
  }
  EXPECT_EQ(ProfileReadString(SettingsPath(), "ipReport", "port", "", 99), std::to_string(port_));
  EXPECT_NE(ReadBytes(SettingsPath()).find("port=" + std::to_string(port_)), std::string::npos);

  CDlgIPReport next(host_, nullptr);
  next.show();
  EXPECT_EQ(next.ListeningPort(), port_);
  QTest::mouseClick(Controls(next).start, Qt::LeftButton);
  Send(kSenderA, Report("KX-PORT", 0x0A));
  EXPECT_TRUE(WaitForCell(next, 0, IpReportModel::kNameColumn, QStringLiteral("KX-PORT")));
}

TEST_F(IpReportDlgTest, CancelledPortDialogChangesNothing) {
  CDlgIPReport dialog(host_, nullptr);
  dialog.show();
  QTimer::singleShot(0, &dialog, [&] {
    auto* edit = dialog.findChild<CDlgPortEdit*>();
    ASSERT_NE(edit, nullptr);
    test::Child<QLineEdit>(*edit, "portEdit")->setText(QStringLiteral("1234"));
    QTest::mouseClick(test::Child<QPushButton>(*edit, "cancelButton"), Qt::LeftButton);
  });
  QTest::mouseClick(Controls(dialog).setPort, Qt::LeftButton);
  EXPECT_EQ(dialog.ListeningPort(), 9999);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(IpReportDlgTest, PortDialogTakesWholeNumbersAndKeepsTheirLow16Bits) {
  struct Row {
    const char* text;
    bool accepted;
    std::uint16_t port;
  };
  for (const Row& row : {Row{"10001", true, 10001}, Row{"70000", true, 4464}, Row{"0", true, 0}, Row{"abc", false, 0},
                         Row{"-5", false, 0}, Row{"", false, 0}}) {
    Prompts::ShownMessages().clear();
    CDlgPortEdit edit;
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("设置端口号"));
    EXPECT_EQ(test::Child<QLabel>(edit, "portLabel")->buddy(), test::Child<QLineEdit>(edit, "portEdit"));
    edit.show();
    test::Child<QLineEdit>(edit, "portEdit")->setText(QString::fromUtf8(row.text));
    QTest::mouseClick(test::Child<QPushButton>(edit, "okButton"), Qt::LeftButton);
    EXPECT_EQ(edit.result() == QDialog::Accepted, row.accepted) << row.text;
    EXPECT_EQ(edit.isVisible(), !row.accepted) << row.text;
    if (row.accepted) {
      EXPECT_EQ(edit.Port(), row.port) << row.text;
      EXPECT_TRUE(Prompts::ShownMessages().empty()) << row.text;
    } else {
      ASSERT_EQ(Prompts::ShownMessages().size(), 1u) << row.text;
      EXPECT_EQ(Prompts::ShownMessages().front().text, ddx::UnsignedMessage());
    }
  }
}

TEST_F(IpReportDlgTest, ReportsAreMergedBySenderAndKeepTheFirstValues) {
  auto dialog = Listening();
  Send(kSenderA, Report("KX-A", 0xA1));
  Send(kSenderA, Report("KX-A", 0xA1));
  Send(kSenderA, Report("KX-RENAMED", 0xEE, "V9.9"));
  ASSERT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kCountColumn, QStringLiteral("3")));
  Send(kSenderB, Report("KX-B", 0xB2));
  ASSERT_TRUE(WaitForCell(*dialog, 1, IpReportModel::kNameColumn, QStringLiteral("KX-B")));

  EXPECT_EQ(RowTexts(*dialog, 0), (std::vector<std::string>{"1", "KX-A", "127.59.1.2", Mac(0xA1), "V3.2", "3"}));
  EXPECT_EQ(RowTexts(*dialog, 1), (std::vector<std::string>{"2", "KX-B", "127.59.1.3", Mac(0xB2), "V3.2", "1"}));
  EXPECT_EQ(RowCount(*dialog), 2);
  EXPECT_EQ(dialog->Reports().Rows()[0].record->NameText(), "KX-A");
}

TEST_F(IpReportDlgTest, DatagramsOtherThanReportsAreNotListed) {
  auto dialog = Listening();
  Bytes wrongLength = Report("KX-C", 0xC3);
  wrongLength[2] = 0x16;
  Bytes tooLong = Report("KX-C", 0xC3);
  tooLong.resize(29, 0);
  Send(kSenderC, wrongLength);
  Send(kSenderC, tooLong);
  Send(kSenderA, Report("KX-A", 0xA1));
  ASSERT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kNameColumn, QStringLiteral("KX-A")));
  QTest::qWait(50);
  EXPECT_EQ(RowCount(*dialog), 1);
}

TEST_F(IpReportDlgTest, ClearWhileListeningStartsTheNumberingAgain) {
  auto dialog = Listening();
  Send(kSenderA, Report("KX-A", 0xA1));
  Send(kSenderB, Report("KX-B", 0xB2));
  ASSERT_TRUE(WaitForCell(*dialog, 1, IpReportModel::kNameColumn, QStringLiteral("KX-B")));
  QTest::mouseClick(Controls(*dialog).clear, Qt::LeftButton);
  EXPECT_EQ(RowCount(*dialog), 0);
  EXPECT_TRUE(dialog->Reports().Rows().empty());
  EXPECT_TRUE(dialog->Listening());
  Send(kSenderB, Report("KX-B", 0xB2));
  ASSERT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kNameColumn, QStringLiteral("KX-B")));
  EXPECT_EQ(RowTexts(*dialog, 0)[0], "1");
  EXPECT_EQ(RowTexts(*dialog, 0)[5], "1");
}

// Collects what QAbstractItemModelTester finds wrong with a model while it is alive.
class ModelChecks {
 public:
  explicit ModelChecks(QAbstractItemModel* model)
      : previous_(qInstallMessageHandler(Collect)),
        tester_(model, QAbstractItemModelTester::FailureReportingMode::Warning) {}
  ~ModelChecks() { qInstallMessageHandler(previous_); }
  ModelChecks(const ModelChecks&) = delete;
  ModelChecks& operator=(const ModelChecks&) = delete;

  static std::vector<std::string>& Found() {
    static std::vector<std::string> found;
    return found;
  }

 private:
  static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && context.category != nullptr && std::string(context.category) == "qt.modeltest") {
      Found().push_back(text.toStdString());
    }
  }

  QtMessageHandler previous_;
  QAbstractItemModelTester tester_;
};

// Reports queued from another thread, the way the listening thread hands them over.
void QueueFromAnotherThread(IpReportModel& model, const std::vector<std::pair<std::uint32_t, Bytes>>& reports) {
  std::thread listener([&] {
    for (const auto& [sender, datagram] : reports) model.Queue(DecodeIpReport(sender, datagram));
  });
  listener.join();
}

TEST_F(IpReportDlgTest, QueuedReportsAreTakenInOnATickAppendedAndCountedInPlace) {
  CDlgIPReport dialog(host_, nullptr);
  dialog.show();
  IpReportModel& model = dialog.Model();
  ASSERT_EQ(Controls(dialog).list->model(), &model);
  ModelChecks::Found().clear();
  const ModelChecks checks(&model);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

  QueueFromAnotherThread(model, {{kSenderA, Report("KX-A", 0xA1)},
                                 {kSenderB, Report("KX-B", 0xB2)},
                                 {kSenderA, Report("KX-RENAMED", 0xEE, "V9.9")}});
  EXPECT_EQ(RowCount(dialog), 0) << "rows come on the timer, not with the report";
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount(dialog) == 2 && !model.HasQueued(); }, kArrivalMs));
  EXPECT_EQ(RowTexts(dialog, 0), (std::vector<std::string>{"1", "KX-A", "127.59.1.2", Mac(0xA1), "V3.2", "2"}));
  EXPECT_EQ(RowTexts(dialog, 1), (std::vector<std::string>{"2", "KX-B", "127.59.1.3", Mac(0xB2), "V3.2", "1"}));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 1);

  // A known sender only changes its count cell; a new one is appended after the others.
  changed.clear();
  QueueFromAnotherThread(
      model, {{kSenderB, Report("KX-B", 0xB2)}, {kSenderC, Report("KX-C", 0xC3)}, {kSenderB, Report("KX-B", 0xB2)}});
  ASSERT_TRUE(WaitForCell(dialog, 2, IpReportModel::kNameColumn, QStringLiteral("KX-C")));
  EXPECT_EQ(RowTexts(dialog, 1)[IpReportModel::kCountColumn], "3");
  EXPECT_EQ(RowTexts(dialog, 2), (std::vector<std::string>{"3", "KX-C", "127.59.1.4", Mac(0xC3), "V3.2", "1"}));
  ASSERT_EQ(inserted.size(), 2);
  EXPECT_EQ(inserted[1][1].toInt(), 2);
  EXPECT_EQ(inserted[1][2].toInt(), 2);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex(), model.index(1, IpReportModel::kCountColumn));
  EXPECT_EQ(changed[0][1].toModelIndex(), model.index(1, IpReportModel::kCountColumn));
  EXPECT_EQ(reset.size(), 0) << "the rows are never rebuilt for a report";
  EXPECT_EQ(RowTexts(dialog, 0)[IpReportModel::kCountColumn], "2");

  // Clear also drops what came before it and was not taken in yet.
  QueueFromAnotherThread(model, {{kSenderA, Report("KX-A", 0xA1)}});
  QTest::mouseClick(Controls(dialog).clear, Qt::LeftButton);
  EXPECT_EQ(RowCount(dialog), 0);
  EXPECT_FALSE(model.HasQueued());
  EXPECT_TRUE(dialog.Reports().Rows().empty());
  QueueFromAnotherThread(model, {{kSenderC, Report("KX-C", 0xC3)}});
  ASSERT_TRUE(WaitForCell(dialog, 0, IpReportModel::kNameColumn, QStringLiteral("KX-C")));
  EXPECT_EQ(RowTexts(dialog, 0)[IpReportModel::kNumberColumn], "1");
  EXPECT_EQ(RowTexts(dialog, 0)[IpReportModel::kCountColumn], "1");
  EXPECT_EQ(RowCount(dialog), 1);
  EXPECT_EQ(ModelChecks::Found(), std::vector<std::string>{});
}

// 100,000 devices reporting at once: the window takes them in over many ticks and between them
// keeps turning its event loop, so it paints and Stop is handled long before the last row.
TEST_F(IpReportDlgTest, FloodOfDistinctSendersLeavesTheWindowAnswering) {
  constexpr int kSenders = 100000;
  constexpr std::uint32_t kFirstSender = 0x7F100000;  // 127.16.0.0; no datagram is sent
  auto dialog = Listening();
  IpReportModel& model = dialog->Model();
  const Bytes datagram = Report("KX-MANY", 0x5A);
  // All of them are waiting before the window's next tick.
  std::thread listener([&] {
    for (int i = 0; i < kSenders; ++i) {
      model.Queue(DecodeIpReport(kFirstSender + static_cast<std::uint32_t>(i), datagram));
    }
  });
  listener.join();

  int turnsWhileFilling = 0;
  int rowsAtStop = -1;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const int rows = RowCount(*dialog);
    if (rows == 0 || rows == kSenders) return;
    ++turnsWhileFilling;
    if (rowsAtStop < 0) {
      rowsAtStop = rows;
      QTest::mouseClick(Controls(*dialog).stop, Qt::LeftButton);
    }
  });
  probe.start();
  const bool allTaken = QTest::qWaitFor([&] { return RowCount(*dialog) == kSenders && !model.HasQueued(); }, 60000);
  probe.stop();
  ASSERT_TRUE(allTaken) << RowCount(*dialog) << " rows";

  EXPECT_GT(turnsWhileFilling, 1) << "one tick took in the whole flood";
  EXPECT_GT(rowsAtStop, 0);
  EXPECT_LT(rowsAtStop, kSenders) << "Stop waited for the whole flood";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Listening(); }, 1000));
  EXPECT_TRUE(Controls(*dialog).start->isEnabled());

  EXPECT_EQ(RowTexts(*dialog, 0), (std::vector<std::string>{"1", "KX-MANY", "127.16.0.0", Mac(0x5A), "V3.2", "1"}));
  constexpr int kMiddle = 54321;
  EXPECT_EQ(RowTexts(*dialog, kMiddle)[IpReportModel::kNumberColumn], std::to_string(kMiddle + 1));
  EXPECT_EQ(RowTexts(*dialog, kMiddle)[IpReportModel::kAddressColumn], IpToText(kFirstSender + kMiddle));
  EXPECT_EQ(RowTexts(*dialog, kSenders - 1)[IpReportModel::kNumberColumn], "100000");
  EXPECT_EQ(RowTexts(*dialog, kSenders - 1)[IpReportModel::kAddressColumn], "127.17.134.159");
  EXPECT_EQ(dialog->Reports().Rows().size(), static_cast<std::size_t>(kSenders));

  // The same sender again, however far down its row is, only counts.
  QueueFromAnotherThread(model, {{kFirstSender + kMiddle, Report("KX-LATER", 0x01)}});
  ASSERT_TRUE(WaitForCell(*dialog, kMiddle, IpReportModel::kCountColumn, QStringLiteral("2")));
  EXPECT_EQ(RowTexts(*dialog, kMiddle)[IpReportModel::kNameColumn], "KX-MANY");
  EXPECT_EQ(RowCount(*dialog), kSenders);
}

TEST_F(IpReportDlgTest, ButtonsFollowListeningAndStopping) {
  auto dialog = Listening();
  const Controls c(*dialog);
  EXPECT_FALSE(c.setPort->isEnabled());
  EXPECT_FALSE(c.start->isEnabled());
  EXPECT_TRUE(c.stop->isEnabled());
  EXPECT_TRUE(c.clear->isEnabled());
  EXPECT_TRUE(c.exit->isEnabled());
  EXPECT_EQ(host_->Lines(), std::vector<std::string>{kBeginLine});

  QTest::mouseClick(c.stop, Qt::LeftButton);
  for (QPushButton* button : {c.setPort, c.start, c.stop, c.clear, c.exit}) EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Listening(); }, 1000));
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine}));

  // Started again at once, on the same port.
  QTest::mouseClick(c.stop, Qt::LeftButton);
  QTest::mouseClick(c.start, Qt::LeftButton);
  EXPECT_TRUE(dialog->Listening());
  EXPECT_TRUE(Prompts::ShownMessages().empty());
  Send(kSenderA, Report("KX-AGAIN", 0xA1));
  EXPECT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kNameColumn, QStringLiteral("KX-AGAIN")));
}

TEST_F(IpReportDlgTest, ExitWhileListeningReturnsAfterTheExitLine) {
  auto dialog = Listening();
  QTest::qWait(30);
  const auto start = Clock::now();
  QTest::mouseClick(Controls(*dialog).exit, Qt::LeftButton);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(20 * IpReportListener::kReceiveTimeoutMs))
      << "Exit must not hang on the listener's thread";
  EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine}));
  EXPECT_FALSE(dialog->Listening());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(IpReportDlgTest, ExitWithoutStartingClosesAtOnce) {
  CDlgIPReport dialog(host_, nullptr);
  dialog.show();
  const auto start = Clock::now();
  QTest::mouseClick(Controls(dialog).exit, Qt::LeftButton);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(20 * IpReportListener::kReceiveTimeoutMs));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(host_->Lines().empty());
}

TEST_F(IpReportDlgTest, EveryWayOfClosingStopsTheThreadFirst) {
  struct Row {
    const char* how;
    std::function<void(std::unique_ptr<CDlgIPReport>&)> close;
  };
  const Row rows[] = {
      {"Escape", [](auto& d) { QTest::keyClick(d.get(), Qt::Key_Escape); }},
      {"close box", [](auto& d) { d->close(); }},
      {"accept", [](auto& d) { d->accept(); }},
      {"destroyed", [](auto& d) { d.reset(); }},
  };
  for (const Row& row : rows) {
    host_ = std::make_shared<LogHost>();
    auto dialog = Listening();
    row.close(dialog);
    EXPECT_EQ(host_->Lines(), (std::vector<std::string>{kBeginLine, kExitLine})) << row.how;
    if (dialog) {
      EXPECT_FALSE(dialog->Listening()) << row.how;
      EXPECT_FALSE(dialog->isVisible()) << row.how;
    }
    // The port is released, so nothing is left listening.
    TqSocket again(port_, 6444, 0);
    EXPECT_TRUE(again.Open()) << row.how;
  }
}

TEST_F(IpReportDlgTest, PortInUseShowsTheSocketBoxAndStaysIdle) {
  TqSocket holder(port_, 6444, 0);
  ASSERT_TRUE(holder.Open());
  ASSERT_TRUE(SaveReportPort(port_));
  CDlgIPReport dialog(host_, nullptr);
  dialog.show();
  QTest::mouseClick(Controls(dialog).start, Qt::LeftButton);
  ASSERT_EQ(Prompts::ShownMessages().size(), 1u);
  EXPECT_EQ(Prompts::ShownMessages().front().text, QStringLiteral("初始化套接字失败"));
  EXPECT_EQ(Prompts::ShownMessages().front().caption, QStringLiteral("提醒"));
  EXPECT_FALSE(dialog.Listening());
  EXPECT_TRUE(Controls(dialog).start->isEnabled());
  EXPECT_TRUE(Controls(dialog).setPort->isEnabled());
  EXPECT_TRUE(host_->Lines().empty());
}

TEST_F(IpReportDlgTest, SimulatedDeviceReportingHereIsListedWithinItsInterval) {
  auto dialog = Listening();
  kxsim::DeviceSettings settings;
  settings.reportServerIp = kLocalHost;
  settings.reportServerPort = port_;
  settings.reportServerTime = 1;
  kxsim::TestBench bench(1, settings);
  ASSERT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kNameColumn, QStringLiteral("KX-SIM-0")));
  EXPECT_EQ(RowTexts(*dialog, 0)[IpReportModel::kAddressColumn], IpToText(bench.AddressOf(0)));
  EXPECT_EQ(RowTexts(*dialog, 0)[IpReportModel::kVersionColumn], "V1.0");
  // Its next report, a second later, only counts.
  EXPECT_TRUE(WaitForCell(*dialog, 0, IpReportModel::kCountColumn, QStringLiteral("2")));
  EXPECT_EQ(RowCount(*dialog), 1);
}

TEST_F(IpReportDlgTest, InsideTheMainWindowTheLinesGoToItsLog) {
  ASSERT_TRUE(SaveReportPort(port_));
  CTavrelDlg window;
  {
    CDlgIPReport dialog(&window);
    dialog.show();
    QTest::mouseClick(Controls(dialog).start, Qt::LeftButton);
    ASSERT_TRUE(dialog.Listening());
    QTest::mouseClick(Controls(dialog).exit, Qt::LeftButton);
  }
  QCoreApplication::processEvents();
  const QString log = window.Widgets()->logBox->toPlainText();
  EXPECT_TRUE(log.contains(QString::fromStdString(kBeginLine))) << log.toStdString();
  EXPECT_TRUE(log.contains(QString::fromStdString(kExitLine))) << log.toStdString();
}

}  // namespace
}  // namespace tavrel
