#include "app/tavrel_app.h"

#include "base/paths.h"
#include "lang/language.h"
#include "ui/qt_translation.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {

CTavrelApp::CTavrelApp(int& argc, char** argv) : QApplication(argc, argv) {}

int CTavrelApp::Run() {
  InitPaths();
  SelectLanguage("");
  ApplyQtTranslation();
  CTavrelDlg window;
  window.show();
  return exec();
}

}  // namespace tavrel
