// The main window's auxiliary tools: the IP report listener and the virtual serial port file.
#include "ui/ip_report_dlg.h"
#include "ui/tavrel_dlg.h"
#include "ui/vcom_cfg_dlg.h"

namespace tavrel {

void CTavrelDlg::OnIpReport() {
  CDlgIPReport dialog(host_, this);
  dialog.exec();
}

void CTavrelDlg::OnVirtualCom() {
  if (!CurrentIsIdle()) return;
  if (!CDlgVComCfg::CheckDevice(*currentDevice_, this)) return;
  CDlgVComCfg dialog(*currentDevice_, host_, this);
  dialog.exec();
}

}  // namespace tavrel
