#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "fleet/fleet_runner.h"
#include "protocol/device_record.h"

class QLabel;
class QTableWidget;

namespace tavrel {

// What a command run on several devices came to: one line of counts, then one row per device
// (number, name, address, outcome, and for a firmware update the packets acknowledged, then the
// time), in the order the devices were listed. It takes the place of the message boxes each
// device would have shown on its own.
class FleetOutcomeDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kNameColumn, kAddressColumn, kOutcomeColumn, kPacketsColumn, kTimeColumn, kColumnCount };

  // `packets`: what each device had to take of a firmware update, 0 for a command without packets
  // (its column is then hidden).
  FleetOutcomeDialog(const QString& title, const std::vector<DeviceRecordPtr>& records,
                     const std::vector<FleetOutcome>& outcomes, int packets, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }
  QLabel* Summary() const { return summary_; }

 private:
  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace tavrel
