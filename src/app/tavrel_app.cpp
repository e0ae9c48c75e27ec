#include "app/tavrel_app.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "base/paths.h"
#include "lang/language.h"
#include "ui/app_icon.h"
#include "ui/qt_translation.h"
#include "ui/tavrel_dlg.h"

namespace tavrel {

CTavrelApp::CTavrelApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Ties the windows to the desktop entry of the same name, for their icon and grouping.
  setDesktopFileName(QLatin1String(kAppId));
  setWindowIcon(AppIcon());
  // Qt has taken its own options out of the arguments by now: what is left must be ours.
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.process(*this);
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "tavrel: unexpected argument: %s\n", qPrintable(parser.positionalArguments().constFirst()));
    std::exit(EXIT_FAILURE);
  }
}

int CTavrelApp::Run() {
  InitPaths();
  SelectLanguage("");
  ApplyQtTranslation();
  CTavrelDlg window;
  window.show();
  return exec();
}

}  // namespace tavrel
