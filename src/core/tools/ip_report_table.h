#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "protocol/device_record.h"

namespace tavrel {

// The devices that have reported, one row per sender address in the order they first reported,
// each with the record of its first report and the number of reports seen.
class IpReportTable {
 public:
  struct Row {
    DeviceRecordPtr record;
    int count = 1;
  };
  struct Counted {
    std::size_t row;  // 0-based; the row's number is row + 1
    bool isNew;
  };

  // A new sender is appended; a known one only counts, keeping its first record's values.
  Counted Add(DeviceRecordPtr record);
  void Clear();

  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
  std::unordered_map<std::uint32_t, std::size_t> rowOf_;
};

}  // namespace tavrel
