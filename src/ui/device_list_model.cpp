/*
 * Keeps device rows in a vector sorted by a stored copy of each address and reports changes to the
 * attached views. Lookups, inserts and moves all rest on binary searches over those stored keys,
 * so a key may change only together with its row's position. A record's own address can drift from
 * its key until Refresh copies it and moves the row. Painting reads the cached texts, not the
 * records.
 */
#include "ui/device_list_model.h"

#include <algorithm>

#include "base/ipv4_text.h"

namespace tavrel {

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DeviceListModel::TakeTexts(Row& row) {
  row.name = QString::fromStdString(row.record->DisplayName);
  row.addressText = QString::fromStdString(IpToText(row.address));
}

int DeviceListModel::LowerBound(std::uint32_t address) const {
  const auto at = std::lower_bound(rows_.begin(), rows_.end(), address,
                                   [](const Row& row, std::uint32_t a) { return row.address < a; });
  return static_cast<int>(at - rows_.begin());
}

int DeviceListModel::UpperBound(std::uint32_t address) const {
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), address,
                                   [](std::uint32_t a, const Row& row) { return a < row.address; });
  return static_cast<int>(at - rows_.begin());
}

int DeviceListModel::Insert(DeviceRecordPtr record) {
  // The address is filled in on the next line because the record has just been moved into the row.
  Row row{std::move(record), 0, {}, {}};
  row.address = row.record->CurrentIp;
  TakeTexts(row);
  // Duplicates are not filtered: a second record with the same address gets a row of its own
  // behind the first.
  const int at = UpperBound(row.address);
  beginInsertRows({}, at, at);
  rows_.insert(rows_.begin() + at, std::move(row));
  endInsertRows();
  return at;
}

int DeviceListModel::RowOfAddress(std::uint32_t address) const {
  const int at = LowerBound(address);
  // The bound is tested first because the search gives rowCount() when every key is smaller. With
  // duplicates the first row is found.
  return at < rowCount() && rows_[static_cast<std::size_t>(at)].address == address ? at : -1;
}

int DeviceListModel::RowOf(const DeviceRecord* record) const {
  if (record == nullptr) return -1;
  // Nearly always the record is still where its address puts it; one whose address moved is
  // searched for.
  for (int at = LowerBound(record->CurrentIp); at < rowCount(); ++at) {
    const Row& row = rows_[static_cast<std::size_t>(at)];
    // Rows sharing an address are adjacent, so the walk ends at the first different key.
    if (row.address != record->CurrentIp) break;
    if (row.record.get() == record) return at;
  }
  // Compares pointers over the whole list, which finds a record whose stored key is out of date,
  // at linear cost.
  const auto found =
      std::find_if(rows_.begin(), rows_.end(), [record](const Row& row) { return row.record.get() == record; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

void DeviceListModel::Rename(int row, const QString& name) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)].name = name;
  Q_EMIT dataChanged(index(row, kNameColumn), index(row, kNameColumn));
}

int DeviceListModel::Refresh(int row) {
  if (row < 0 || row >= rowCount()) return row;
  Row& refreshed = rows_[static_cast<std::size_t>(row)];
  const std::uint32_t before = refreshed.address;
  const std::uint32_t after = refreshed.record->CurrentIp;
  // The rows are in order while this one still has its old key, which lies below `after` when
  // the row moves down and above it when it moves up: its new place is a binary search away.
  int to = row;
  // The row's own old key is counted by the search, hence the minus one. With keys 10, 20, 30, 40
  // and row 0 becoming 30, the bound is 2 and the row lands at 1, just ahead of the other 30.
  if (after > before) to = LowerBound(after) - 1;
  // Here the old key lies above the target and is not counted. If row 3 of 10, 20, 30, 40 becomes
  // 20, the bound is 2 and the row lands right behind the other 20.
  if (after < before) to = UpperBound(after);
  refreshed.address = after;
  // Must come before the rotation: the reference names a slot, which holds a different row
  // afterwards.
  TakeTexts(refreshed);
  if (to > row) {
    // Qt counts the destination in positions before the move, so going from row 0 to row 1 is
    // announced as 2. Moving up needs no such correction.
    beginMoveRows({}, row, row, {}, to + 1);
    std::rotate(rows_.begin() + row, rows_.begin() + row + 1, rows_.begin() + to + 1);
    endMoveRows();
  } else if (to < row) {
    beginMoveRows({}, row, row, {}, to);
    std::rotate(rows_.begin() + to, rows_.begin() + row, rows_.begin() + row + 1);
    endMoveRows();
  }
  // NOLINTNEXTLINE(readability-misleading-indentation): Q_EMIT expands to nothing, which the check misreads.
  Q_EMIT dataChanged(index(to, kNameColumn), index(to, kAddressColumn));
  return to;
}

void DeviceListModel::RefreshAll() {
  // A row that moves down brings the next one to its place, which is then looked at; the moved
  // one is met again further on and stays.
  for (int row = 0; row < rowCount();) {
    // A row that moves up only shifts rows already refreshed, so stepping on skips nothing.
    if (Refresh(row) <= row) ++row;
  }
}

void DeviceListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

DeviceRecordPtr DeviceListModel::RecordAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return rows_[static_cast<std::size_t>(row)].record;
}

std::vector<DeviceRecordPtr> DeviceListModel::Records() const {
  std::vector<DeviceRecordPtr> records;
  records.reserve(rows_.size());
  for (const Row& row : rows_) records.push_back(row.record);
  return records;
}

void DeviceListModel::SetHeadings(const QStringList& headings) {
  headings_ = headings;
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  if (role != Qt::DisplayRole) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kNumberColumn:
      // Computed from the position rather than stored, so row 0 shows 1 whichever device is there.
      return QString::number(index.row() + 1);
    case kNameColumn:
      return row.name;
    case kAddressColumn:
      return row.addressText;
    default:
      return {};
  }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // A column without a heading falls back to the base class, which shows its number counted from
  // 1.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return headings_.at(section);
}

}  // namespace tavrel
