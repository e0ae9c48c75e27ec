// The main window's commands that open dialogs or start the search.
#include <QCloseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "base/text_format.h"
#include "lang/language.h"
#include "params/param_check.h"
#include "params/param_file.h"
#include "search/local_addresses.h"
#include "search/reply_receiver.h"
#include "search/reply_slice.h"
#include "search/search_range.h"
#include "search/search_reply.h"
#include "search/search_socket.h"
#include "search/search_worker.h"
#include "ui/about_dlg.h"
#include "ui/add_dev_dlg.h"
#include "ui/device_list_model.h"
#include "ui/device_task.h"
#include "ui/option_dlg.h"
#include "ui/prompts.h"
#include "ui/search_addr_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
#include "ui/window_state.h"

namespace tavrel {

void CTavrelDlg::SetLocalAddressSource(std::shared_ptr<LocalAddressSource> source) {
  localAddresses_ = std::move(source);
}

void CTavrelDlg::OpenSearchSocket() {
  localAddresses_ = std::make_shared<LocalAddressSource>(SystemAddresses());
  SetSearchSocket(std::make_shared<SearchSocket>());
}

void CTavrelDlg::SetSearchSocket(std::shared_ptr<SearchSocket> socket) {
  replyReceiver_.reset();
  searchSocket_ = std::move(socket);
  if (!searchSocket_->IsOpen()) return;
  // Called on the receiver's thread: the window takes the replies on its own turn.
  replyReceiver_ = std::make_unique<ReplyReceiver>(
      searchSocket_, [this] { QMetaObject::invokeMethod(this, &CTavrelDlg::OnSearchReply, Qt::QueuedConnection); });
}

void CTavrelDlg::OnSearchReply() {
  if (!replyReceiver_) return;
  // The receiver may hold a burst, or an endless stream: a slice is taken per turn of the event
  // loop, so painting and clicks get their turn in between.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + kReplySlice.time;
  takingReplies_ = true;
  bool more = false;
  ReplyReceiver::Datagram datagram;
  SearchReplyBuffer buffer{};
  for (int taken = 0;; ++taken) {
    if (taken >= kReplySlice.datagrams || (taken > 0 && Clock::now() >= end)) {
      more = true;
      break;
    }
    if (!replyReceiver_->Pop(datagram)) break;
    // Decoded as the socket gave it: in the reply buffer, zeroed past the datagram's end.
    buffer.fill(0);
    std::copy(datagram.bytes.begin(), datagram.bytes.end(), buffer.begin());
    // Each device answers every pass of a search: only the first reply from an address costs a
    // record and its socket, a refused one never reaches the list.
    std::optional<SearchReply> reply = DecodeSearchReply(buffer, datagram.sender);
    if (!reply) continue;
    const int row = DeviceList()->RowOfAddress(reply->sender);
    if (row >= 0) {
      DeviceList()->Rename(row, QString::fromStdString(reply->device.DisplayName));
      continue;
    }
    ListNewDevice(CreateDeviceRecord(*reply));
  }
  takingReplies_ = false;
  if (std::exchange(showCurrentAfterReplies_, false) && currentDevice_) ShowNewCurrent();
  if (more) QTimer::singleShot(0, this, &CTavrelDlg::OnSearchReply);
}

void CTavrelDlg::OnSearchClicked() {
  CDlgSearchAddr dialog(DefaultSearchRange(*localAddresses_), this);
  if (dialog.exec() != QDialog::Accepted) return;
  StartSearch(dialog.RangeStart(), dialog.RangeEnd(), dialog.BroadcastAll());
}

void CTavrelDlg::StartSearch(std::uint32_t rangeStart, std::uint32_t rangeEnd, int broadcastAll) {
  rangeEnd_ = rangeEnd;
  rangeStart_ = rangeStart;
  broadcastAll_ = broadcastAll;
  host_->searchMode = 1;
  host_->ready = 0;
  // At once, not at the next timer tick: a second click meanwhile would start a second search.
  UpdateButtonStates();
  ui_->stopButton->setEnabled(true);
  ui_->addButton->setEnabled(false);
  const SearchParams params{rangeStart_, rangeEnd_, broadcastAll_};
  std::thread([params, socket = searchSocket_, addresses = localAddresses_, host = host_] {
    RunSearchWorker(params, *socket, *addresses, *host);
  }).detach();
}

void CTavrelDlg::OnSearchEnded() {
  host_->ready = 1;
  ui_->stopButton->setEnabled(false);
  ui_->addButton->setEnabled(true);
  ui_->searchButton->setEnabled(true);
}

void CTavrelDlg::OnStopClicked() {
  // Stop only gives Add back: the probes still go out and replies are still taken.
  ui_->stopButton->setEnabled(false);
  ui_->addButton->setEnabled(true);
}

void CTavrelDlg::OnAddClicked() {
  host_->searchMode = 0;
  CDlgAddDev dialog(settings_, host_, this);
  dialog.exec();
}

void CTavrelDlg::OnCommand(int command) {
  switch (command) {
    case kExit:
      close();
      break;
    case kOptions: {
      CDlgOption dialog(
          settings_, [this] { ApplyMainTexts(); }, this);
      dialog.exec();
      // The dialog loaded the stored values into the copies; after OK it also holds the new ones.
      host_->allowMacChange = settings_.allowMacChange.load();
      break;
    }
    case kAbout: {
      CAboutDlg dialog(this);
      dialog.exec();
      break;
    }
    case kExport:
      ExportCurrent();
      break;
    case kImport:
      ImportIntoCurrent();
      break;
    case kQuickConfig:
      OnQuickConfig();
      break;
    case kChangePassword:
      OnChangePassword();
      break;
    case kRestart:
      OnRestart();
      break;
    case kFactoryReset:
      OnFactoryReset();
      break;
    case kFirmware:
      OnFirmwareUpdate();
      break;
    case kIpReport:
      OnIpReport();
      break;
    case kVirtualCom:
      OnVirtualCom();
      break;
    case kSaveLog:
      OnSaveLog();
      break;
    default:
      break;
  }
}

void CTavrelDlg::ExportCurrent() {
  if (!CurrentIsIdle()) return;
  // What the pages show is what the user means to save, so they go into the record first.
  if (StoreAllPages(currentDevice_->ExtKind != 0) != 0) return;
  const QString path =
      Prompts::PromptFilePath(this, false, QString::fromStdString(LangText("IDS_EXPORT_CFG")),
                              QString::fromStdString(currentDevice_->NameText()) + QStringLiteral(".ini"));
  if (path.isEmpty()) return;
  ExportError error = ExportError::None;
  ExportParams(*currentDevice_, std::filesystem::path(path.toStdU16String()), &error);
  // A file that cannot be read whole is kept, so the user is told why nothing was saved.
  if (error == ExportError::ExistingTooBig || error == ExportError::ExistingUnreadable) {
    Prompts::Message(this, QString::fromStdString(FormatText(LangText("IDS_EXPORT_FILE_KEPT"), {path.toStdString()})),
                     QString::fromStdString(LangText("IDS_REMIND")), QMessageBox::Warning);
  }
}

void CTavrelDlg::ImportIntoCurrent() {
  if (!CurrentIsIdle()) return;
  // The record asked about is the one loaded, even if another device becomes current meanwhile.
  const DeviceRecordPtr record = currentDevice_;
  const QString path =
      Prompts::PromptFilePath(this, true, QString::fromStdString(LangText("IDS_IMPORT_CFG")), QString());
  if (path.isEmpty()) return;
  const std::filesystem::path file(path.toStdU16String());
  const std::vector<ParamFileProblem> problems = CheckParamFile(file, record->PortCount);
  if (!problems.empty()) {
    // A file that is no parameter file at all names every key; the first few tell the user enough.
    constexpr std::size_t kListed = 10;
    std::string list;
    for (std::size_t i = 0; i < problems.size() && i < kListed; ++i) {
      list += (i == 0 ? "" : "\n") + ProblemText(problems[i]);
    }
    if (problems.size() > kListed) list += "\n……";
    const std::string question =
        FormatText(LangText("IDS_PARAM_FILE_ASK_IMPORT"), {static_cast<std::int64_t>(problems.size()), list});
    const auto answer =
        Prompts::Message(this, QString::fromStdString(question), QString::fromStdString(LangText("IDS_REMIND")),
                         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }
  {
    // A flow may have taken the record while a prompt was open; it must not see a half-loaded file.
    const BusyGuard busy(*record);
    if (!busy.Acquired()) return;
    ImportParams(*record, file);
  }
  FillAllPages();
}

void CTavrelDlg::WatchDeviceChange(std::thread worker, std::function<void()> then) {
  if (!worker.joinable()) {
    if (then) then();
    return;
  }
  ++deviceChangesRunning_;
  WhenWorkerEnds(this, std::move(worker), [this, then = std::move(then)] {
    --deviceChangesRunning_;
    if (then) then();
  });
}

void CTavrelDlg::closeEvent(QCloseEvent* event) {
  // Ending the process mid-write or mid-upload leaves the device half-configured or in update
  // mode; reads and searches can simply be run again.
  if (deviceChangesRunning_ > 0) {
    const auto answer = Prompts::Message(this, QString::fromStdString(LangText("IDS_EXIT_WHILE_WRITING")),
                                         QString::fromStdString(LangText("IDS_REMIND")), QMessageBox::Warning,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) SaveMainWindow(*this, *ui_->listSplitter);
}

}  // namespace tavrel
