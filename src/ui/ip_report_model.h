#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

#include "protocol/device_record.h"
#include "tools/ip_report_table.h"

namespace tavrel {

// The rows of the IP report window over the core table, one per sender address. The listening
// thread only queues reports; the window takes them in batches on its timer, so thousands of
// reports a second cost one insertion and one count update per batch instead of an event each.
class IpReportModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kNameColumn, kAddressColumn, kMacColumn, kVersionColumn, kCountColumn, kColumnCount };

  explicit IpReportModel(QObject* parent = nullptr);

  // Any thread: keeps the report until the next TakeQueued.
  void Queue(DeviceRecordPtr record);
  // UI thread: takes queued reports into the rows in their order of arrival, at most `maxCount`
  // and no more once `budget` has passed, so one call never holds the event loop for long.
  // Returns how many it took.
  std::size_t TakeQueued(std::size_t maxCount, std::chrono::steady_clock::duration budget);
  // UI thread: whether reports are waiting to be taken in.
  bool HasQueued() const;
  // Releases the records of every row and of the reports not yet taken in, which came before
  // the clearing too; the numbering starts again at 1.
  void Clear();

  const IpReportTable& Table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  IpReportTable table_;
  // Rows the views know of: the table grows first and the new rows are announced together.
  int shownRows_ = 0;
  QStringList headings_;
  mutable std::mutex queueMutex_;
  std::vector<DeviceRecordPtr> queued_;  // filled by the listening thread
  std::vector<DeviceRecordPtr> taking_;  // a swapped-out batch, UI thread only
  std::size_t nextTaken_ = 0;
};

}  // namespace tavrel
