#include "ui/ip_report_model.h"

#include <algorithm>
#include <array>

#include "base/ipv4_text.h"
#include "lang/language.h"

namespace tavrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<const char*, IpReportModel::kColumnCount> kHeadingKeys{"IDS_NO",     "IDS_DEV",    "IDS_DEVIP",
                                                                            "IDS_DEVMAC", "IDS_DEVVER", "IDS_TIMES"};
// Reading the clock costs more than taking a report in, so the budget is looked at now and then.
constexpr std::size_t kClockCheckEvery = 256;

}  // namespace

IpReportModel::IpReportModel(QObject* parent) : QAbstractTableModel(parent) {
  // The headings are looked up once: a view asks for them on every paint.
  for (const char* key : kHeadingKeys) headings_ << QString::fromStdString(LangText(key));
}

void IpReportModel::Queue(DeviceRecordPtr record) {
  const std::lock_guard lock(queueMutex_);
  queued_.push_back(std::move(record));
}

std::size_t IpReportModel::TakeQueued(std::size_t maxCount, Clock::duration budget) {
  const auto deadline = Clock::now() + budget;
  const std::size_t knownRows = static_cast<std::size_t>(shownRows_);
  std::size_t firstCounted = knownRows;
  std::size_t lastCounted = 0;
  std::size_t taken = 0;
  while (taken < maxCount) {
    if (nextTaken_ == taking_.size()) {
      taking_.clear();
      nextTaken_ = 0;
      // The lock is held only for the swap, so the listening thread never waits on a batch.
      const std::lock_guard lock(queueMutex_);
      taking_.swap(queued_);
    }
    if (taking_.empty()) break;
    const IpReportTable::Counted counted = table_.Add(std::move(taking_[nextTaken_++]));
    ++taken;
    if (counted.row < knownRows) {
      firstCounted = std::min(firstCounted, counted.row);
      lastCounted = std::max(lastCounted, counted.row);
    }
    if (taken % kClockCheckEvery == 0 && Clock::now() >= deadline) break;
  }

  const int rows = static_cast<int>(table_.Rows().size());
  if (rows > shownRows_) {
    beginInsertRows({}, shownRows_, rows - 1);
    shownRows_ = rows;
    endInsertRows();
  }
  if (firstCounted < knownRows) {
    Q_EMIT dataChanged(index(static_cast<int>(firstCounted), kCountColumn),
                       index(static_cast<int>(lastCounted), kCountColumn), {Qt::DisplayRole});
  }
  return taken;
}

bool IpReportModel::HasQueued() const {
  if (nextTaken_ < taking_.size()) return true;
  const std::lock_guard lock(queueMutex_);
  return !queued_.empty();
}

void IpReportModel::Clear() {
  std::vector<DeviceRecordPtr> dropped;
  {
    const std::lock_guard lock(queueMutex_);
    dropped.swap(queued_);
  }
  beginResetModel();
  table_.Clear();
  shownRows_ = 0;
  taking_.clear();
  nextTaken_ = 0;
  endResetModel();
}

int IpReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int IpReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant IpReportModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shownRows_) return {};
  const IpReportTable::Row& row = table_.Rows()[static_cast<std::size_t>(index.row())];
  const DeviceRecord& device = *row.record;
  // Texts are made when a view asks, for the rows it shows, not for every report taken in.
  switch (index.column()) {
    case kNumberColumn:
      return QString::number(index.row() + 1);
    case kNameColumn:
      return QString::fromStdString(device.DisplayName);
    case kAddressColumn:
      return QString::fromStdString(IpToText(device.CurrentIp));
    case kMacColumn:
      return QString::fromStdString(device.MacText());
    case kVersionColumn:
      return QString::fromStdString(device.VersionText());
    case kCountColumn:
      return QString::number(row.count);
    default:
      return {};
  }
}

QVariant IpReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headings_.size()) {
    return headings_[section];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace tavrel
