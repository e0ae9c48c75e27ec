#pragma once

#include <cstdint>
#include <memory>

#include "ui/param_page.h"

namespace Ui {
class CDlgParmOper;
}

namespace tavrel {

// The Operation page: the network side of one port at a time (work mode, keep-alive time, local
// port, server). Every change of a field is stored into the shown port at once, whether the user
// typed it or a fill put a different value into the field.
class CDlgParmOper : public CParamPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 133;
  enum WorkMode : int { kTcpServer = 0, kTcpClient = 1, kUdp = 2 };
  enum ServerType : int { kServerByAddress = 0, kServerByName = 1 };
  static constexpr int kMinLive = 1;
  static constexpr int kMaxLive = 99;
  static constexpr int kServerNameBytes = 30;

  explicit CDlgParmOper(QWidget* parent = nullptr);
  ~CDlgParmOper() override;

  int DialogId() const override { return kDialogId; }
  void Fill(DeviceRecord* current) override;
  // Refused when the keep-alive time of a TCP mode lies outside 1 to 99: the field is put back
  // to 30 so that the next attempt passes.
  int Store(DeviceRecord* target) override;
  int SelectedPort() const { return selectedPort_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool TakeControls();
  bool CheckKeepAlive();
  void PutBackKeepAlive();
  void ShowMembers();
  void ApplyEnabling();
  void StoreShownPort();
  void OnFieldChanged();

  std::unique_ptr<Ui::CDlgParmOper> ui_;
  bool filling_ = false;
  bool changedByFill_ = false;
  bool warningEmptyLive_ = false;
  int selectedPort_ = 0;  // survives refills and device changes while in range
  int mode_ = kTcpServer;
  std::uint32_t live_ = 1;
  std::uint32_t maxLink_ = 0;
  std::uint32_t localPort_ = 0;
  int serverType_ = kServerByAddress;
  QString serverName_;
  std::uint32_t serverIp_ = 0;
  std::uint32_t serverPort_ = 0;
};

}  // namespace tavrel
