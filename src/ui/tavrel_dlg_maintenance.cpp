// The main window's maintenance commands on the current device.
#include "ui/tavrel_dlg.h"

namespace tavrel {

void CTavrelDlg::OnChangePassword() {}

void CTavrelDlg::OnRestart() {}

void CTavrelDlg::OnFactoryReset() {}

void CTavrelDlg::OnFirmwareUpdate() {}

void CTavrelDlg::OnQuickConfig() {
  if (!CurrentIsIdle()) return;
  FillAllPages();
}

}  // namespace tavrel
