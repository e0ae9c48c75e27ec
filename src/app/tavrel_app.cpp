#include "app/tavrel_app.h"

#include "base/paths.h"
#include "lang/language.h"
#include "ui/app_icon.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {

CTavrelApp::CTavrelApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Ties the windows to the desktop entry of the same name, for their icon and grouping.
  setDesktopFileName(QLatin1String(kAppId));
  setWindowIcon(AppIcon());
}

int CTavrelApp::Run() {
  InitPaths();
  SelectLanguage("");
  CTavrelDlg window;
  window.show();
  return exec();
}

}  // namespace tavrel
