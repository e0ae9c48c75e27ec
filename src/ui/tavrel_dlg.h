#pragma once

#include <QMainWindow>

namespace tavrel {

// The main window: device list, parameter pages, log and progress.
class CTavrelDlg : public QMainWindow {
  Q_OBJECT

 public:
  explicit CTavrelDlg(QWidget* parent = nullptr);
};

}  // namespace tavrel
