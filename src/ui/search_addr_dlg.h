#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "search/search_range.h"

namespace Ui {
class CDlgSearchAddr;
}

namespace tavrel {

// Asks where to search: a range inside one /24 network, or every network of this computer.
// OK closes only when the time-out is a number and the two addresses make a valid range; the
// range is checked in both modes, since the every-network search still reports it back.
class CDlgSearchAddr : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 176;
  enum Mode : int { kRangeMode = 0, kEveryNetworkMode = 1 };

  // `suggested` fills the two address fields; the dialog opens in every-network mode.
  explicit CDlgSearchAddr(const SearchRange& suggested, QWidget* parent = nullptr);
  ~CDlgSearchAddr() override;

  // The values read back by the last successful OK (before that, the values handed in).
  std::uint32_t RangeStart() const { return rangeStart_; }
  std::uint32_t RangeEnd() const { return rangeEnd_; }
  int BroadcastAll() const { return mode_; }
  std::uint32_t CommandTimeout() const { return commandTimeout_; }

 public Q_SLOTS:
  void accept() override;

 private:
  int ModeFromControls() const;
  void ShowMode();

  std::unique_ptr<Ui::CDlgSearchAddr> ui_;
  std::uint32_t rangeStart_ = 0;
  std::uint32_t rangeEnd_ = 0;
  int mode_ = kEveryNetworkMode;
  std::uint32_t commandTimeout_ = 100;
};

}  // namespace tavrel
