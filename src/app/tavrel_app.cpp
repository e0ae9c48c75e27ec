#include "app/tavrel_app.h"

#include "base/paths.h"
#include "lang/language.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {

CTavrelApp::CTavrelApp(int& argc, char** argv) : QApplication(argc, argv) {}

int CTavrelApp::Run() {
  InitPaths();
  SelectLanguage("");
  CTavrelDlg window;
  window.show();
  return exec();
}

}  // namespace tavrel
