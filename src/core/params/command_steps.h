#pragma once

#include "app/flow_host.h"
#include "protocol/device_record.h"
#include "protocol/exchange.h"

namespace tavrel {

// The read and write flows log one result line per command and stop at the first failure;
// this keeps the line and the last result in one place.
class CommandSteps {
 public:
  CommandSteps(DeviceRecord& record, FlowHost& host) : record_(record), host_(host) {}

  // Logs the command's result line; true when the flow may go on.
  bool Step(int commandResult) {
    lastResult_ = commandResult;
    host_.PostLog(MakeResultText(record_, commandResult));
    return commandResult == 0;
  }
  int LastResult() const { return lastResult_; }

 private:
  DeviceRecord& record_;
  FlowHost& host_;
  int lastResult_ = 0;
};

}  // namespace tavrel
