#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/param_page.h"

namespace Ui {
class CDlgParmNet;
}

namespace tavrel {

class Ipv4Edit;

// The Network page: address assignment, the device's addresses and its IP-report server.
class CDlgParmNet : public CParamPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 130;
  static constexpr int kStatic = 1;

  explicit CDlgParmNet(QWidget* parent = nullptr);
  ~CDlgParmNet() override;

  int DialogId() const override { return kDialogId; }
  // Without a current device the fields keep showing the last device's values.
  void Fill(DeviceRecord* current) override;
  int Store(DeviceRecord* target) override;

 private:
  enum Address : std::size_t { kDevIp, kMask, kGate, kDns1, kDns2, kReportIp, kAddressCount };

  bool TakeControls();
  void ShowMembers();
  void ApplyEnabling();
  Ipv4Edit* AddressField(Address which) const;

  std::unique_ptr<Ui::CDlgParmNet> ui_;
  int allocType_ = 0;
  std::array<std::uint32_t, kAddressCount> addresses_{};
  std::uint32_t reportPort_ = 0;
  std::uint32_t reportTime_ = 0;
};

}  // namespace tavrel
