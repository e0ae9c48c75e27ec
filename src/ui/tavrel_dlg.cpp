#include "ui/tavrel_dlg.h"

namespace tavrel {

CTavrelDlg::CTavrelDlg(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Tavrel V4.3.00"));
  resize(900, 640);
}

}  // namespace tavrel
