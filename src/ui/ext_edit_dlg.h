#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class CDlgExtEdit;
}

namespace tavrel {

// What the extended-group editor edits, as the user typed it (ports not yet cut to 16 bits).
struct ExtEditValues {
  int workMode = 0;
  std::uint32_t localPort = 0;
  std::uint32_t remoteIp = 0;
  std::uint32_t remotePort = 0;
};

// Edits one extended group. In add mode it starts from the values last confirmed (SysConfig.ini
// section ExtParm); in modify mode from the caller's. Confirming remembers the values in both.
class CDlgExtEdit : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 136;
  enum Mode : int { kAdd, kModify };

  CDlgExtEdit(Mode mode, const ExtEditValues& values, QWidget* parent = nullptr);
  ~CDlgExtEdit() override;

  // The values read back by a successful confirm; before that, the values shown at the start.
  const ExtEditValues& Values() const { return values_; }

  static ExtEditValues RememberedValues();

 public Q_SLOTS:
  void accept() override;

 private:
  void ShowValues();

  std::unique_ptr<Ui::CDlgExtEdit> ui_;
  ExtEditValues values_;
};

}  // namespace tavrel
