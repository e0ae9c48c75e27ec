#pragma once

#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/param_page.h"

class QLineEdit;

namespace Ui {
class CDlgParmBase;
}

namespace tavrel {

// The Base page: name, version, MAC address and the reset key of the device.
class CDlgParmBase : public CParamPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 131;
  static constexpr int kNoResetKey = 255;  // stored when neither radio button is chosen

  // `allowMacChange` must outlive the page; it is read every 100 ms.
  explicit CDlgParmBase(const std::atomic<int>& allowMacChange, QWidget* parent = nullptr);
  ~CDlgParmBase() override;

  int DialogId() const override { return kDialogId; }
  void Fill(DeviceRecord* current) override;
  int Store(DeviceRecord* target) override;

  // Enables the six MAC fields exactly when MAC changes are allowed; the page's timer applies
  // it every 100 ms so that a change in the options shows without a refill.
  void ApplyMacPermission();

  // Up to two hexadecimal digits at the start of the text (after blanks): "a" is 0x0A, "1g2"
  // 0x01, "ABC" 0xAB. A text that does not start with a digit has no byte.
  static std::optional<std::uint8_t> ParseMacByte(const QString& text);

 private:
  bool TakeControls();
  void ShowMembers();
  void ShowResetKey();
  QLineEdit* MacField(int index) const;

  std::unique_ptr<Ui::CDlgParmBase> ui_;
  const std::atomic<int>& allowMacChange_;
  QTimer macTimer_;
  std::array<std::uint8_t, 6> mac_{};
  int resetKey_ = 0;  // index of the chosen radio button, -1 for none
};

}  // namespace tavrel
