#include "maintenance/unlock_flow.h"

#include "lang/language.h"
#include "protocol/commands.h"

namespace tavrel {

int RunUnlock(DeviceRecord& record, const std::string& password, FlowHost& host) {
  host.ready = 0;
  record.SetUnlockPassword(password);
  const int result = UnlockDevice(record);
  host.PostLog(LangText(result != 0 ? "IDS_UNLOCKDEV_FAILED" : "IDS_UNLOCKDEV_SUCC"));
  host.ready = 1;
  return result;
}

}  // namespace tavrel
