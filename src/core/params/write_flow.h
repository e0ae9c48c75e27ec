#pragma once

#include <memory>
#include <thread>

#include "app/flow_host.h"
#include "protocol/device_record.h"

namespace tavrel {

// Sends the record's configuration to the device and makes it save and restart: name, MAC
// (only while host.allowMacChange is set), reset key, address assignment, network, address
// assignment again, DNS (at most two ports), report server, password (the record's UnlockPwd),
// extended groups (ExtKind 1 only), per port base, network and server name (at most two
// ports), save. One result line per command; the first failure ends the run without a summary
// line. Progress runs over 1..3 × PortCount + 10. A successful save posts a device update
// without record; `ready` is set at the end in every outcome. When the run fails after
// SetNetParams moved CurrentIp, CurrentIp and IpChanged are put back, since the device never
// saved the new address. Returns 0 on success, else the failing command's result.
int WriteConfig(DeviceRecord& record, FlowHost& host);

// Marks the record busy at once and runs WriteConfig on a thread of its own that holds the record
// and the host, releasing busy at its end. When another flow has the record, the thread only
// sets `ready`. The caller detaches or joins the thread.
std::thread LaunchWriteWorker(DeviceRecordPtr record, std::shared_ptr<FlowHost> host);

}  // namespace tavrel
