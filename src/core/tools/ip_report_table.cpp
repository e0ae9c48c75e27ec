#include "tools/ip_report_table.h"

namespace tavrel {

IpReportTable::Counted IpReportTable::Add(DeviceRecordPtr record) {
  const auto [it, isNew] = rowOf_.try_emplace(record->CurrentIp, rows_.size());
  if (isNew) {
    rows_.push_back({std::move(record), 1});
  } else {
    ++rows_[it->second].count;
  }
  return {it->second, isNew};
}

void IpReportTable::Clear() {
  rows_.clear();
  rowOf_.clear();
}

}  // namespace tavrel
