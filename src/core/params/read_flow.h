#pragma once

#include <memory>
#include <thread>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

// Reads every parameter of the device into the record: search, network, reset key, DNS (at most
// two ports), per port base, network and server name (at most two ports), extended groups
// (ExtKind != 0). One result line per command, stop at the first failure, then the final line.
// The reporting variant drives the progress bar (while searchMode is 0) and sets `ready` at its
// end; the quiet one does neither. Posts a refresh of the record on success.
// Returns 0 on success, else the failing command's result.
int ReadAllParams(DeviceRecord& record, FlowHost& host, bool reporting);

// Marks the record busy at once and runs ReadAllParams on a thread of its own that holds the
// record and the host, releasing busy at its end. When another flow has the record, the thread
// only sets `ready` (reporting variant). The caller detaches or joins the thread.
std::thread LaunchReadWorker(DeviceRecordPtr record, std::shared_ptr<FlowHost> host, bool reporting);

}  // namespace tavrel
