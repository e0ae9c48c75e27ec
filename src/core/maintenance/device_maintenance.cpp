#include "maintenance/device_maintenance.h"

#include "lang/language.h"
#include "protocol/commands.h"

namespace tavrel {
namespace {

std::string Outcome(std::string_view key, int result) {
  return LangText(key) + LangText(result != 0 ? "IDS_FAILED" : "IDS_SUCC");
}

}  // namespace

int ChangePassword(DeviceRecord& record, const std::string& oldPassword, const std::string& newPassword,
                   FlowHost& host) {
  record.SetUnlockPassword(oldPassword);
  int result = UnlockDevice(record);
  if (result != 0) {
    host.PostLog(LangText("IDS_OLDPWD_CHECK_FAILED") + record.ResultText);
    return result;
  }
  record.SetUnlockPassword(newPassword);
  result = SetPassword(record);
  host.PostLog(Outcome("IDS_CHANGE_PWD", result));
  if (result != 0) return result;
  result = SaveAndRestart(record);
  host.PostLog(Outcome("IDS_RESTART_DEV", result));
  return result;
}

int RestartDevice(DeviceRecord& record, FlowHost& host) {
  const int result = SaveAndRestart(record);
  host.PostLog(LangText(result != 0 ? "IDS_RESTART_DEV_ERR" : "IDS_RESTART_DEV_SUCC"));
  return result;
}

int ResetDevice(DeviceRecord& record, FlowHost& host) {
  int result = FactoryReset(record);
  if (result != 0) {
    host.PostLog(LangText("IDS_RESET_ERR"));
    return result;
  }
  result = SaveAndRestart(record);
  host.PostLog(LangText(result != 0 ? "IDS_RESET_ERR" : "IDS_RESET_SUCC"));
  return result;
}

}  // namespace tavrel
