// The main window's auxiliary tools: the IP report listener, the virtual serial port file and
// saving the log.
#include <QSaveFile>

#include "base/text_format.h"
#include "lang/language.h"
#include "ui/ip_report_dlg.h"
#include "ui/prompts.h"
#include "ui/tavrel_dlg.h"
#include "ui/ui_tavrel_dlg.h"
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

void CTavrelDlg::OnSaveLog() {
  const QString path = Prompts::PromptFilePath(this, false, QString::fromStdString(LangText("IDS_SAVE_LOG")),
                                               QStringLiteral("tavrel-log.txt"),
                                               QString::fromStdString(LangText("IDS_LOG_FILE_FILTER")));
  if (path.isEmpty()) return;
  // Taken when the user has picked the file, so it holds every line shown until then.
  const QByteArray text = ui_->logBox->toPlainText().toUtf8();
  // Through a temporary file: a failed write leaves an existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return;
  Prompts::Message(this, QString::fromStdString(FormatText(LangText("IDS_LOG_NOT_SAVED"), {path.toStdString()})),
                   QString::fromStdString(LangText("IDS_REMIND")), QMessageBox::Warning);
}

}  // namespace tavrel
