#include "ui/tavrel_dlg.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <algorithm>
#include <thread>

#include "app/version.h"
#include "base/ipv4_text.h"
#include "lang/language.h"
#include "maintenance/unlock_flow.h"
#include "params/read_flow.h"
#include "params/write_flow.h"
#include "search/reply_receiver.h"
#include "ui/app_icon.h"
#include "ui/device_list_model.h"
#include "ui/dialog_texts.h"
#include "ui/fleet_progress.h"
#include "ui/layout_fit.h"
#include "ui/log_tail.h"
#include "ui/mnemonics.h"
#include "ui/page_set.h"
#include "ui/prompts.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_events.h"
#include "ui/window_state.h"

namespace tavrel {
namespace {

QString Text(std::string_view key) { return QString::fromStdString(LangText(key)); }

// The shortest time between two updates of the progress bar.
constexpr std::chrono::milliseconds kProgressInterval{30};

}  // namespace

CTavrelDlg::CTavrelDlg(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::CTavrelDlg>()) {
  host_ = std::make_shared<GuiHost>(this);
  ui_->setupUi(this);
  setWindowIcon(AppIcon());

  QTableView* list = ui_->deviceList;
  deviceModel_ = new DeviceListModel(list);
  list->setModel(deviceModel_);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  list->setColumnWidth(0, 48);
  list->setColumnWidth(1, 130);
  list->setColumnWidth(2, 130);
  // Ctrl and Shift pick several devices for Firmware update and Restart; the focused row stays
  // the current device whose pages are shown.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // One line of text a row, fixed, so a list of thousands never measures its rows.
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);

  pageSet_ = std::make_unique<PageSet>(ui_->tabs, host_->allowMacChange);
  ui_->tabs->setCurrentIndex(0);

  ui_->searchButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  ui_->readButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  ui_->unlockButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
  // Ctrl+W closes a window everywhere else: here it must not write a device and restart it.
  ui_->configureButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Return")));
  ui_->logBox->setMaximumBlockCount(0);
  logTail_ = new LogTail(ui_->logBox);

  BuildMenu();
  ConnectControls();

  readStarter_ = [host = host_](DeviceRecordPtr record, bool reporting) {
    LaunchReadWorker(std::move(record), host, reporting).detach();
  };
  writeStarter_ = [host = host_](DeviceRecordPtr record) { return LaunchWriteWorker(std::move(record), host); };

  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &CTavrelDlg::UpdateButtonStates);
  timer_.start();
  ui_->stopButton->setEnabled(false);

  const SettingsLoadResult loaded = LoadSettings(settings_);
  host_->allowMacChange = settings_.allowMacChange.load();
  ApplyMainTexts();
  if (loaded.passwordUnreadable) logTail_->Append(Text("IDS_STORED_PWD_UNREADABLE"));
  OpenSearchSocket();
  UpdateButtonStates();
  RestoreMainWindow(*this, *ui_->listSplitter);
}

CTavrelDlg::~CTavrelDlg() {
  // First, so that its thread never aims a call at a window being taken apart.
  replyReceiver_.reset();
  host_->Detach();
  timer_.stop();
  // The list and the tabs emit signals while Qt takes them apart, after our members are gone.
  ui_->deviceList->disconnect(this);
  ui_->deviceList->selectionModel()->disconnect(this);
  ui_->tabs->disconnect(this);
}

QAction* CTavrelDlg::CommandAction(int command) const {
  const auto it = commands_.find(command);
  return it == commands_.end() ? nullptr : it->second;
}

void CTavrelDlg::BuildMenu() {
  QMenuBar* bar = menuBar();
  const auto addMenu = [&](const char* text) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(text));
    connect(menu, &QMenu::aboutToShow, this, &CTavrelDlg::UpdateMenuStates);
    menus_.push_back(menu);
    return menu;
  };
  const auto addCommand = [&](QMenu* menu, int command, const char* text) {
    QAction* action =
        menu != nullptr ? menu->addAction(QString::fromUtf8(text)) : bar->addAction(QString::fromUtf8(text));
    action->setProperty("commandId", command);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    commands_[command] = action;
    return action;
  };
  QMenu* file = addMenu("文件");
  addCommand(file, kSaveLog, "保存日志");
  addCommand(file, kExit, "退出")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  addCommand(addMenu("参数"), kOptions, "选项");
  addCommand(nullptr, kQuickConfig, "快速配置");
  QMenu* operations = addMenu("操作");
  addCommand(operations, kChangePassword, "修改密码");
  addCommand(operations, kRestart, "重启设备");
  addCommand(operations, kFactoryReset, "恢复出厂");
  addCommand(addMenu("报告"), kIpReport, "报告IP");
  QMenu* other = addMenu("其他");
  addCommand(other, kImport, "导入参数");
  addCommand(other, kExport, "导出参数");
  addCommand(other, kVirtualCom, "串口配置文件");
  QMenu* help = addMenu("帮助");
  addCommand(help, kAbout, "关于");
  addCommand(help, kFirmware, "固件更新");
}

void CTavrelDlg::ConnectControls() {
  connect(ui_->searchButton, &QPushButton::clicked, this, &CTavrelDlg::OnSearchClicked);
  connect(ui_->stopButton, &QPushButton::clicked, this, &CTavrelDlg::OnStopClicked);
  connect(ui_->addButton, &QPushButton::clicked, this, &CTavrelDlg::OnAddClicked);
  connect(ui_->clearListButton, &QPushButton::clicked, this, &CTavrelDlg::OnClearListClicked);
  connect(ui_->clearLogButton, &QPushButton::clicked, ui_->logBox, &QPlainTextEdit::clear);
  connect(ui_->readButton, &QPushButton::clicked, this, &CTavrelDlg::OnReadClicked);
  connect(ui_->unlockButton, &QPushButton::clicked, this, &CTavrelDlg::OnUnlockClicked);
  connect(ui_->configureButton, &QPushButton::clicked, this, &CTavrelDlg::OnConfigureClicked);
  connect(ui_->tabs, &QTabWidget::currentChanged, this, [this](int) {
    if (QWidget* page = ui_->tabs->currentWidget()) page->update();
  });
  connect(ui_->deviceList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            OnCurrentRowChanged(current.row(), previous.row());
          });
}

void CTavrelDlg::ApplyMainTexts() {
  static constexpr const char* kMenuKeys[] = {"IDS_PROGRAM", "IDS_PARMS", nullptr,   "IDS_OPER",
                                              "IDS_REPORT",  "IDS_OTHER", "IDS_HELP"};
  std::size_t menuIndex = 0;
  for (const char* key : kMenuKeys) {
    if (key == nullptr) continue;
    menus_[menuIndex++]->setTitle(MenuText(key));
  }
  static constexpr std::pair<int, const char*> kCommandKeys[] = {{kSaveLog, "IDS_SAVE_LOG"},
                                                                 {kExit, "IDS_EXIT"},
                                                                 {kOptions, "IDS_OPTION"},
                                                                 {kQuickConfig, "IDS_FAST_IP"},
                                                                 {kChangePassword, "IDS_CHANGE_PWD"},
                                                                 {kRestart, "IDS_RESTART"},
                                                                 {kFactoryReset, "IDS_RESET"},
                                                                 {kIpReport, "IDS_IP_REPORT"},
                                                                 {kImport, "IDS_IMPORT"},
                                                                 {kExport, "IDS_EXPORT"},
                                                                 {kVirtualCom, "IDS_COM_CFG"},
                                                                 {kAbout, "IDS_ABOUT"},
                                                                 {kFirmware, "IDS_FIRM_WIRE"}};
  for (const auto& [command, key] : kCommandKeys) commands_.at(command)->setText(MenuText(key));

  ApplyDialogTexts(this, 102);

  deviceModel_->SetHeadings({Text("IDS_NO"), Text("IDS_DEV"), Text("IDS_DEVIP")});

  GrowColumnsToHeadings(ui_->deviceList);
  pageSet_->ApplyTexts();
  setWindowTitle(
      QStringLiteral("%1 %2").arg(QStringLiteral("Tavrel"), QString::fromStdString(ProgramDisplayVersion())));
}

void CTavrelDlg::FillAllPages() { pageSet_->FillAllPages(currentDevice_.get()); }

int CTavrelDlg::StoreAllPages(bool withExtended) {
  return currentDevice_ ? pageSet_->StoreAllPages(*currentDevice_, withExtended) : 0;
}

bool CTavrelDlg::CurrentIsIdle() const { return currentDevice_ && Ready() && !currentDevice_->busy; }

void CTavrelDlg::UpdateButtonStates() {
  const bool ready = Ready();
  const bool current = currentDevice_ != nullptr;
  ui_->searchButton->setEnabled(ready);
  ui_->readButton->setEnabled(current && ready);
  ui_->unlockButton->setEnabled(current && ready);
  ui_->configureButton->setEnabled(current && settings_.allowParamChange != 0 && currentDevice_->Unlocked == 1 &&
                                   ready);
}

void CTavrelDlg::UpdateMenuStates() {
  // A maintenance command must not share the device's socket with a running worker.
  const bool idle = CurrentIsIdle();
  for (int command : {kChangePassword, kRestart, kFactoryReset, kImport, kExport, kVirtualCom, kFirmware}) {
    commands_.at(command)->setEnabled(idle);
  }
  // On several devices, a busy one is skipped and named afterwards rather than holding up the rest.
  if (!idle && Ready() && SeveralSelected()) {
    commands_.at(kRestart)->setEnabled(true);
    commands_.at(kFirmware)->setEnabled(true);
  }
}

bool CTavrelDlg::event(QEvent* event) {
  switch (static_cast<int>(event->type())) {
    case WM_DEVICE_UPDATE: {
      auto* update = static_cast<DeviceUpdateEvent*>(event);
      OnDeviceUpdate(std::move(update->record), update->refreshed);
      return true;
    }
    case WM_LOG_LINE: {
      QStringList shown;
      for (GuiHost::LogLine& line : host_->TakeLog()) {
        if (line.kind == 0) shown.push_back(std::move(line.text));
      }
      logTail_->AppendLines(shown);
      return true;
    }
    case WM_PROGRESS:
      OnProgressPosted();
      return true;
    case WM_SEARCH_ENDED:
      OnSearchEnded();
      return true;
    case WM_WORKER_MESSAGE: {
      auto* message = static_cast<WorkerMessageEvent*>(event);
      const auto icon = static_cast<QMessageBox::Icon>(message->icon);
      const int answer = Prompts::Message(this, message->text, message->caption, icon);
      message->answered = true;
      message->answer->set_value(answer);
      return true;
    }
    default:
      return QMainWindow::event(event);
  }
}

void CTavrelDlg::OnProgressPosted() {
  // A bar needs no more than a few dozen updates a second; what comes meanwhile waits in the host.
  const auto due = progressShownAt_ + kProgressInterval;
  const auto now = std::chrono::steady_clock::now();
  if (now < due) {
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(due - now), this, &CTavrelDlg::ShowPostedProgress);
    return;
  }
  ShowPostedProgress();
}

void CTavrelDlg::ShowPostedProgress() {
  progressShownAt_ = std::chrono::steady_clock::now();
  const GuiHost::ProgressUpdate update = host_->TakeProgress();
  if (update.hasRange) {
    ui_->progressBar->setRange(update.low & 0xFFFF, update.high & 0xFFFF);
    ui_->progressBar->setValue(0);
  }
  if (update.position != 0) ui_->progressBar->setValue(update.position);
  if (fleetProgress_) {
    ui_->progressBar->setFormat(QString::fromStdString(fleetProgress_->BarText()));
    ui_->progressBar->setTextVisible(true);
    return;
  }
  if (firmwarePackets_ == 0 || (!update.hasRange && update.position == 0)) return;
  if (update.position != 0) {
    ShowFirmwareProgress(ProgressEvent(update.position));
  } else {
    ShowFirmwareProgress(ProgressEvent(update.low, update.high));
  }
}

std::vector<DeviceRecordPtr> CTavrelDlg::Records() const { return deviceModel_->Records(); }

void CTavrelDlg::OnDeviceUpdate(DeviceRecordPtr record, const std::weak_ptr<DeviceRecord>& refreshed) {
  if (!record) {
    OnDeviceRefresh(refreshed.lock());
    return;
  }
  const int row = deviceModel_->RowOfAddress(record->CurrentIp);
  if (row >= 0) {
    deviceModel_->Rename(row, QString::fromStdString(record->DisplayName));
    return;  // the duplicate is released here
  }
  ListNewDevice(std::move(record));
}

void CTavrelDlg::ListNewDevice(DeviceRecordPtr record) {
  readStarter_(record, host_->searchMode == 0);
  // Several rows picked for one command stay picked, and the pages stay on the device being
  // looked at, however many devices a search goes on listing.
  if (SeveralSelected()) {
    fillingList_ = true;
    deviceModel_->Insert(std::move(record));
    fillingList_ = false;
    return;
  }
  // Only the current device is ever marked, so it is the one to unmark.
  if (currentDevice_) currentDevice_->Selected = 0;
  currentDevice_ = record;
  record->Selected = 1;
  fillingList_ = true;
  deviceModel_->Insert(std::move(record));
  fillingList_ = false;
  // Within a slice of search replies only the last new device is ever seen on the pages, since
  // nothing paints before the slice ends: it is shown once, at the end.
  if (takingReplies_) {
    showCurrentAfterReplies_ = true;
    return;
  }
  ShowNewCurrent();
}

void CTavrelDlg::ShowNewCurrent() {
  FillAllPages();
  fillingList_ = true;
  const int row = deviceModel_->RowOf(currentDevice_.get());
  ui_->deviceList->setCurrentIndex(deviceModel_->index(row, DeviceListModel::kNumberColumn));
  fillingList_ = false;
}

void CTavrelDlg::OnDeviceRefresh(const DeviceRecordPtr& record) {
  // A write that moved the device has saved its new address by now; only the record whose flow
  // ended may follow it, since another one's write may still be on its way there.
  DeviceRecord* moved = record ? record.get() : currentDevice_.get();
  if (moved != nullptr && moved->IpChanged) {
    moved->Link->PeerAddress = moved->CurrentIp;
    moved->IpChanged = 0;
  }
  fillingList_ = true;
  if (record) {
    deviceModel_->Refresh(deviceModel_->RowOf(record.get()));
  } else {
    deviceModel_->RefreshAll();
  }
  fillingList_ = false;
  // Another device's row leaves the pages alone, and with them what the user is editing there.
  if (!record || record == currentDevice_) FillAllPages();
}

void CTavrelDlg::OnCurrentRowChanged(int current, int previous) {
  if (fillingList_) return;
  if (currentDevice_ && previous >= 0) StoreAllPages(currentDevice_->ExtKind != 0);
  const DeviceRecordPtr selected = deviceModel_->RecordAt(current);
  if (!currentDevice_ || !selected) return;
  currentDevice_->Selected = 0;
  currentDevice_ = selected;
  currentDevice_->Selected = 1;
  FillAllPages();
}

void CTavrelDlg::OnClearListClicked() {
  // Workers hold their own references, so a record in use stays alive after this.
  fillingList_ = true;
  deviceModel_->Clear();
  fillingList_ = false;
  currentDevice_.reset();
  FillAllPages();
}

void CTavrelDlg::OnReadClicked() {
  host_->searchMode = 0;
  if (!currentDevice_) {
    Prompts::Message(this, Text("IDS_REMIND_SEL_DEV"), Text("IDS_REMIND"), QMessageBox::Information);
    return;
  }
  host_->ready = 0;
  readStarter_(currentDevice_, true);
}

void CTavrelDlg::OnUnlockClicked() {
  if (!currentDevice_) {
    Prompts::Message(this, Text("IDS_SELECT_DEV"), Text("IDS_SELECT_DEV"), QMessageBox::Information);
    return;
  }
  // Taken here, before the worker starts, so no page store or other flow slips in meanwhile.
  if (currentDevice_->busy.exchange(true)) return;
  host_->ready = 0;
  // The exchange may take 2.6 s: it runs on a worker so the window keeps painting.
  std::thread([record = currentDevice_, host = host_, password = settings_.unlockPassword] {
    const ReleaseBusy release{*record};
    RunUnlock(*record, password, *host);
  }).detach();
}

void CTavrelDlg::OnConfigureClicked() {
  if (!currentDevice_) {
    Prompts::Message(this, Text("IDS_SELECT_DEV"), Text("IDS_SELECT_DEV"), QMessageBox::Information);
    return;
  }
  if (StoreAllPages(currentDevice_->ExtKind != 0) != 0) return;
  if (!writeStarter_) return;
  host_->ready = 0;
  WatchDeviceChange(writeStarter_(currentDevice_));
}

}  // namespace tavrel
