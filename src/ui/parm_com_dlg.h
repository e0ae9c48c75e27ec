#pragma once

#include <memory>

#include "ui/param_page.h"

namespace Ui {
class CDlgParmCom;
}

namespace tavrel {

// The Serial page: baud rate, data bits, stop bits and parity of one port at a time. Every
// change of a setting is stored into the shown port at once.
class CDlgParmCom : public CParamPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 132;
  static constexpr int kDataLenBase = 5;  // the data-length list starts at 5 bits

  explicit CDlgParmCom(QWidget* parent = nullptr);
  ~CDlgParmCom() override;

  int DialogId() const override { return kDialogId; }
  void Fill(DeviceRecord* current) override;
  int Store(DeviceRecord* target) override;
  int SelectedPort() const { return selectedPort_; }

 private:
  void TakeControls();
  void ShowMembers();
  void OnSettingChosen();

  std::unique_ptr<Ui::CDlgParmCom> ui_;
  bool filling_ = false;
  int selectedPort_ = 0;  // survives refills and device changes while in range
  int baud_ = 0;
  int dataLen_ = 3;
  int stop_ = 0;
  int parity_ = 0;
};

}  // namespace tavrel
