#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "protocol/device_record.h"

namespace tavrel {

// The main window's device list: one row per listed record, ascending by address as unsigned
// numbers, columns number, name and address. Rows change one at a time (an insert at the sorted
// place, one row's update), so a change costs the same with five thousand devices listed as with
// ten. A row keeps the address it is sorted by and the texts it shows, taken on the UI thread
// when it is listed or refreshed: a worker that is changing the record meanwhile (a write moves
// CurrentIp before the device has saved it) neither disturbs the order nor races the painting.
class DeviceListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kNameColumn, kAddressColumn, kColumnCount };

  explicit DeviceListModel(QObject* parent = nullptr);

  // Lists the record by its CurrentIp, after any row of the same address; returns its row.
  int Insert(DeviceRecordPtr record);
  // The row listed at `address`, or -1.
  int RowOfAddress(std::uint32_t address) const;
  // The row of `record`, or -1 when it is not listed.
  int RowOf(const DeviceRecord* record) const;
  // Shows `name` in the row's name column until the row is next refreshed from its record.
  void Rename(int row, const QString& name);
  // Takes the row's texts from its record again and, when its CurrentIp moved, moves the row to
  // its sorted place, as a full sort would (ahead of rows of the same address when it moved up
  // the list, behind them when it moved down). Returns the row's new number.
  int Refresh(int row);
  // Refresh for every row.
  void RefreshAll();
  // Releases every row's record.
  void Clear();

  DeviceRecordPtr RecordAt(int row) const;
  // The records in row order.
  std::vector<DeviceRecordPtr> Records() const;
  void SetHeadings(const QStringList& headings);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    DeviceRecordPtr record;
    std::uint32_t address = 0;  // the sort key
    QString name;
    QString addressText;
  };

  static void TakeTexts(Row& row);
  // Where a row of `address` goes: ahead of the rows of that address or behind them.
  int LowerBound(std::uint32_t address) const;
  int UpperBound(std::uint32_t address) const;

  std::vector<Row> rows_;
  QStringList headings_;
};

}  // namespace tavrel
