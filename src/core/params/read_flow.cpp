#include "params/read_flow.h"

#include "lang/language.h"
#include "params/command_steps.h"
#include "protocol/commands.h"

namespace tavrel {
namespace {

class Progress {
 public:
  Progress(FlowHost& host, bool reporting) : host_(host), reporting_(reporting) {}
  void Range(int high) {
    high_ = high;
    if (reporting_ && host_.searchMode == 0) host_.PostProgressRange(1, high);
  }
  void At(int position) {
    if (reporting_ && host_.searchMode == 0) host_.PostProgress(position);
  }
  void Full() { At(high_); }

 private:
  FlowHost& host_;
  bool reporting_;
  int high_ = 0;
};

}  // namespace

int ReadAllParams(DeviceRecord& record, FlowHost& host, bool reporting) {
  Progress progress(host, reporting);
  CommandSteps steps(record, host);
  const auto step = [&steps](int commandResult) { return steps.Step(commandResult); };
  const auto sequence = [&] {
    host.PostLog(LangText("IDS_BEGIN_READ_PARM"));
    progress.Range(3 * (record.PortCount + 1));
    progress.At(1);
    if (!step(SearchDevice(record))) return false;
    if (!step(GetNetParams(record))) return false;
    progress.At(2);
    if (!step(GetResEnable(record))) return false;
    progress.At(3);
    if (record.PortCount <= 2 && !step(GetDns(record))) return false;
    for (int i = 0; i < record.PortCount; ++i) {
      const auto port = static_cast<std::uint8_t>(i);
      progress.At(4 + 3 * i);
      if (!step(GetComBase(record, port))) return false;
      progress.At(5 + 3 * i);
      if (!step(GetComNet(record, port))) return false;
      progress.At(6 + 3 * i);
      if (record.PortCount <= 2 && !step(GetComNetComm(record, port))) return false;
    }
    progress.Full();
    if (record.ExtKind != 0 && !step(GetExtParams(record))) return false;
    return true;
  };
  const bool ok = sequence();
  if (!ok) progress.Full();
  if (reporting) host.ready = 1;
  host.PostLog(LangText(ok ? "IDS_READ_PARM_SUCC" : "IDS_READ_PARM_FAILED"));
  if (ok) host.PostDeviceRefresh(record);
  return ok ? 0 : steps.LastResult();
}

std::thread LaunchReadWorker(DeviceRecordPtr record, std::shared_ptr<FlowHost> host, bool reporting) {
  // Taken on the caller's thread: were it taken by the worker, the window could store a page
  // into the record between the launch and the worker's first step, while the worker reads.
  const bool acquired = !record->busy.exchange(true);
  try {
    return std::thread([record, host = std::move(host), reporting, acquired] {
      if (!acquired) {
        if (reporting) host->ready = 1;
        return;
      }
      const ReleaseBusy release{*record};
      // A failed run posts no update of its own; the window still refreshes, so the pages, which
      // refused to store while the record was busy, show what the run left in it.
      if (ReadAllParams(*record, *host, reporting) != 0) host->PostDeviceRefresh(*record);
    });
  } catch (...) {
    if (acquired) record->busy = false;
    throw;
  }
}

}  // namespace tavrel
