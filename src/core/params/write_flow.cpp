#include "params/write_flow.h"

#include <cstdint>

#include "lang/language.h"
#include "params/command_steps.h"
#include "protocol/commands.h"

namespace tavrel {

int WriteConfig(DeviceRecord& record, FlowHost& host) {
  const int ports = record.PortCount;
  const bool fewPorts = ports <= 2;
  const int high = 3 * ports + 10;
  const std::uint32_t ipBefore = record.CurrentIp;
  const int ipChangedBefore = record.IpChanged;
  CommandSteps steps(record, host);
  bool stopped = false;
  // A stop asked for while a command runs takes effect before the next one goes out.
  const auto step = [&](int commandResult) {
    if (!steps.Step(commandResult)) return false;
    if (host.stopRequested == 0) return true;
    host.PostLog(LangText("IDS_FLOW_STOPPED"));
    stopped = true;
    return false;
  };
  const auto sequence = [&] {
    host.PostLog(LangText("IDS_SAVE_CONF"));
    host.PostProgressRange(1, high);
    host.PostProgress(1);
    if (!step(SetDevName(record))) return false;
    host.PostProgress(2);
    if (host.allowMacChange != 0 && !step(SetMac(record))) return false;
    host.PostProgress(3);
    if (!step(SetResEnable(record))) return false;
    host.PostProgress(4);
    if (!step(SetIpAllocType(record))) return false;
    host.PostProgress(5);
    if (!step(SetNetParams(record))) return false;
    host.PostProgress(6);
    // The mode goes on both sides of the network parameters, so it holds whichever order the
    // device applies the two in.
    if (!step(SetIpAllocType(record))) return false;
    host.PostProgress(7);
    if (fewPorts && !step(SetDns(record))) return false;
    host.PostProgress(8);
    if (!step(SetIpReport(record))) return false;
    host.PostProgress(9);
    if (!step(SetPassword(record))) return false;
    host.PostProgress(10);
    if (record.ExtKind == 1 && !step(SetExtParams(record))) return false;
    for (int i = 0; i < ports; ++i) {
      const auto port = static_cast<std::uint8_t>(i);
      host.PostProgress(11 + 3 * i);
      if (!step(SetComBase(record, port))) return false;
      host.PostProgress(12 + 3 * i);
      if (!step(SetComNet(record, port))) return false;
      host.PostProgress(13 + 3 * i);
      if (fewPorts && !step(SetComNetComm(record, port))) return false;
    }
    host.PostProgress(high);
    return steps.Step(SaveAndRestart(record));
  };
  const bool ok = sequence();
  if (ok) {
    host.PostDeviceRefresh(record);
  } else if (record.CurrentIp != ipBefore) {
    // Nothing was saved, so the device still answers at the old address; leaving the move in
    // place would point the window's Link at an address nobody listens on.
    record.CurrentIp = ipBefore;
    record.IpChanged = ipChangedBefore;
  }
  host.ready = 1;
  if (stopped) return kFlowStopped;
  return ok ? 0 : steps.LastResult();
}

std::thread LaunchWriteWorker(DeviceRecordPtr record, std::shared_ptr<FlowHost> host) {
  // Taken on the caller's thread, so no page store can slip in before the worker's first step.
  const bool acquired = !record->busy.exchange(true);
  try {
    return std::thread([record, host = std::move(host), acquired] {
      if (!acquired) {
        host->ready = 1;
        return;
      }
      const ReleaseBusy release{*record};
      // A failed run posts no update of its own; the window still refreshes, so the pages, which
      // refused to store while the record was busy, show what the run left in it.
      if (WriteConfig(*record, *host) != 0) host->PostDeviceRefresh(*record);
    });
  } catch (...) {
    if (acquired) record->busy = false;
    throw;
  }
}

}  // namespace tavrel
