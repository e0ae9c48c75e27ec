#pragma once

#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "fleet/fleet_runner.h"
#include "protocol/device_record.h"
#include "ui/gui_host.h"

class QAction;
class QCloseEvent;
class QMenu;

namespace Ui {
class CTavrelDlg;
}

namespace tavrel {

class DeviceListModel;
class FleetProgress;
class LogTail;
class PageSet;
struct PackageLoad;
class ReplyReceiver;
class SearchSocket;
class LocalAddressSource;
struct ProgressEvent;

// The main window: device list, the five parameter pages, log, progress and every command.
class CTavrelDlg : public QMainWindow {
  Q_OBJECT

 public:
  // Commands of the main menu and the menu bar.
  enum Command : int {
    kAbout = 16,
    kExit = 32783,
    kOptions = 32784,
    kChangePassword = 32785,
    kRestart = 32786,
    kFactoryReset = 32787,
    kIpReport = 32788,
    kImport = 32789,
    kExport = 32790,
    kVirtualCom = 32791,
    kQuickConfig = 32792,
    kFirmware = 32793,
    kSaveLog = 32794,
  };

  using ReadStarter = std::function<void(DeviceRecordPtr record, bool reporting)>;
  // Returns the write's thread, which the window watches to know while a write runs.
  using WriteStarter = std::function<std::thread(DeviceRecordPtr record)>;

  explicit CTavrelDlg(QWidget* parent = nullptr);
  ~CTavrelDlg() override;

  DeviceRecordPtr CurrentDevice() const { return currentDevice_; }
  // The listed records in row order.
  std::vector<DeviceRecordPtr> Records() const;
  // The records of the selected rows, in row order.
  std::vector<DeviceRecordPtr> SelectedRecords() const;
  DeviceListModel* DeviceList() const { return deviceModel_; }
  std::shared_ptr<GuiHost> Host() const { return host_; }
  AppSettings& Settings() { return settings_; }
  Ui::CTavrelDlg* Widgets() const { return ui_.get(); }
  QAction* CommandAction(int command) const;

  // Tests replace how a read worker starts; by default it runs on a detached thread.
  void SetReadStarter(ReadStarter starter) { readStarter_ = std::move(starter); }
  void SetWriteStarter(WriteStarter starter) { writeStarter_ = std::move(starter); }
  void SetLocalAddressSource(std::shared_ptr<LocalAddressSource> source);
  // Tests hand in a search socket of their own, for example one whose probes go out slowly.
  void SetSearchSocket(std::shared_ptr<SearchSocket> socket);

  void ApplyMainTexts();
  // Starts the search worker as the Search button does after its dialog's OK.
  void StartSearch(std::uint32_t rangeStart, std::uint32_t rangeEnd, int broadcastAll);
  void FillAllPages();
  // Stores the pages into the current record; 1 when a page refuses its values.
  int StoreAllPages(bool withExtended);

  // The 100 ms rules, and the rules applied when a drop-down menu opens.
  void UpdateButtonStates();
  void UpdateMenuStates();

 protected:
  bool event(QEvent* event) override;
  // The close box and Exit ask first while a write or a firmware upload started here runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void OpenSearchSocket();
  void ConnectControls();
  void OnDeviceUpdate(DeviceRecordPtr record, const std::weak_ptr<DeviceRecord>& refreshed);
  // A record of an address not listed yet: its row, its read, and it becomes the current device.
  void ListNewDevice(DeviceRecordPtr record);
  // Fills the pages from the current device and selects its row.
  void ShowNewCurrent();
  // A flow ended on the record (null: on some record): its row, and the pages when it is current.
  void OnDeviceRefresh(const DeviceRecordPtr& record);
  void OnCurrentRowChanged(int current, int previous);
  void OnSearchClicked();
  void OnStopClicked();
  void OnAddClicked();
  void OnReadClicked();
  void OnUnlockClicked();
  void OnConfigureClicked();
  void OnClearListClicked();
  void OnCommand(int command);
  void OnSearchReply();
  void OnSearchEnded();
  // Shows the progress the host holds, at once or when the bar's interval has passed.
  void OnProgressPosted();
  void ShowPostedProgress();
  void ExportCurrent();
  void ImportIntoCurrent();
  // Maintenance of the current device (tavrel_dlg_maintenance.cpp).
  void OnChangePassword();
  void OnRestart();
  void OnFactoryReset();
  void OnFirmwareUpdate();
  // Asks for a firmware package and decodes it; nullopt when the user cancelled or it could not
  // be read (the reason already shown).
  std::optional<PackageLoad> AskFirmwarePackage();
  void OnQuickConfig();
  // The packets sent and the time left, in the progress bar's text, while an upload started here runs.
  void ShowFirmwareProgress(const ProgressEvent& progress);
  // The auxiliary tools.
  void OnIpReport();
  void OnVirtualCom();
  // Writes the log box's text to a file the user picks.
  void OnSaveLog();
  bool CurrentIsIdle() const;
  // `ready`, and no command on several devices running (tavrel_dlg_fleet.cpp).
  bool Ready() const;
  // More than one row selected: Firmware update and Restart then work on all of them, and a
  // newly listed device leaves the selection alone.
  bool SeveralSelected() const;
  // Firmware update and Restart of every selected device, after one question (tavrel_dlg_fleet.cpp).
  void OnFleetFirmware(std::vector<DeviceRecordPtr> records);
  void OnFleetRestart(std::vector<DeviceRecordPtr> records);
  // Starts `job` on the records; `ended` runs on the UI thread once the last device has ended.
  std::thread StartFleet(std::vector<DeviceRecordPtr> records, FleetJob job, int packetsEach);
  // Shows the outcomes of the run just ended and gives the window back.
  void FleetEnded(const QString& title, int packetsEach);
  // Counts `worker` as a write or upload until it ends; `then` runs on the UI thread after.
  void WatchDeviceChange(std::thread worker, std::function<void()> then = {});

  std::unique_ptr<Ui::CTavrelDlg> ui_;
  std::shared_ptr<GuiHost> host_;
  AppSettings settings_;
  DeviceRecordPtr currentDevice_;
  DeviceListModel* deviceModel_ = nullptr;  // owned by the list view
  std::map<int, QAction*> commands_;
  std::vector<QMenu*> menus_;  // the drop-downs in menu-bar order
  QTimer timer_;
  ReadStarter readStarter_;
  WriteStarter writeStarter_;
  std::unique_ptr<PageSet> pageSet_;  // after host_: the pages read its allowMacChange
  LogTail* logTail_ = nullptr;        // a child of the log box
  std::shared_ptr<LocalAddressSource> localAddresses_;
  std::shared_ptr<SearchSocket> searchSocket_;               // shared with the search worker
  std::unique_ptr<ReplyReceiver> replyReceiver_;             // empties the search socket on its own thread
  std::chrono::steady_clock::time_point progressShownAt_{};  // the bar's last update
  std::uint32_t rangeStart_ = 0;
  std::uint32_t rangeEnd_ = 0;
  int broadcastAll_ = 0;
  bool fillingList_ = false;
  bool takingReplies_ = false;            // inside a slice of search replies
  bool showCurrentAfterReplies_ = false;  // the slice listed a device that is now current
  int firmwarePackets_ = 0;               // packets of the firmware upload started here; 0 while none runs
  int deviceChangesRunning_ = 0;          // writes and uploads started here whose thread has not ended
  std::optional<std::chrono::steady_clock::time_point> firmwareDataStart_;  // when its packets began
  std::shared_ptr<FleetProgress> fleetProgress_;  // the command on several devices that runs; null while none
};

}  // namespace tavrel
