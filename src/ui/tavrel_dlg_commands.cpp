// The main window's commands that open dialogs or start the search.
#include <QSocketNotifier>
#include <thread>

#include "lang/language.h"
#include "params/param_file.h"
#include "ui/prompts.h"
#include "search/local_addresses.h"
#include "search/search_range.h"
#include "search/search_reply.h"
#include "search/search_socket.h"
#include "search/search_worker.h"
#include "ui/about_dlg.h"
#include "ui/add_dev_dlg.h"
#include "ui/option_dlg.h"
#include "ui/search_addr_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"

namespace tavrel {

void CTavrelDlg::SetLocalAddressSource(std::shared_ptr<LocalAddressSource> source) {
  localAddresses_ = std::move(source);
}

void CTavrelDlg::OpenSearchSocket() {
  localAddresses_ = std::make_shared<LocalAddressSource>(SystemAddresses());
  searchSocket_ = std::make_shared<SearchSocket>();
  if (!searchSocket_->IsOpen()) return;
  searchNotifier_ = new QSocketNotifier(static_cast<qintptr>(searchSocket_->NativeHandle()), QSocketNotifier::Read, this);
  connect(searchNotifier_, &QSocketNotifier::activated, this, &CTavrelDlg::OnSearchReply);
}

void CTavrelDlg::OnSearchReply() {
  SearchReplyBuffer buffer{};
  std::uint32_t sender = 0;
  // One notification may stand for several datagrams: take all that wait.
  while (searchSocket_->ReceiveReply(buffer, sender)) {
    if (DeviceRecordPtr record = DecodeSearchReply(buffer, sender)) host_->PostDeviceUpdate(std::move(record));
  }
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
      CDlgOption dialog(settings_, [this] { ApplyMainTexts(); }, this);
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
    default:
      break;
  }
}

void CTavrelDlg::ExportCurrent() {
  if (!CurrentIsIdle()) return;
  // What the pages show is what the user means to save, so they go into the record first.
  if (StoreAllPages(currentDevice_->ExtKind != 0) != 0) return;
  const QString path = Prompts::PromptFilePath(this, false, QString::fromStdString(LangText("IDS_EXPORT_CFG")),
                                               QString::fromStdString(currentDevice_->NameText()) + QStringLiteral(".ini"));
  if (path.isEmpty()) return;
  ExportParams(*currentDevice_, std::filesystem::path(path.toStdU16String()));
}

void CTavrelDlg::ImportIntoCurrent() {
  if (!CurrentIsIdle()) return;
  const QString path =
      Prompts::PromptFilePath(this, true, QString::fromStdString(LangText("IDS_IMPORT_CFG")), QString());
  if (path.isEmpty()) return;
  ImportParams(*currentDevice_, std::filesystem::path(path.toStdU16String()));
  FillAllPages();
}

}  // namespace tavrel
