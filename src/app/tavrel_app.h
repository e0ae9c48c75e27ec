#pragma once

#include <QApplication>

namespace tavrel {

// The application object: fixes the folders, selects the language and runs the main window.
class CTavrelApp : public QApplication {
  Q_OBJECT

 public:
  CTavrelApp(int& argc, char** argv);

  // Runs the main window; returns when it has closed.
  int Run();
};

}  // namespace tavrel
