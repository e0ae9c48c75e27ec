#include "ui/port_edit_dlg.h"

#include "tools/report_port.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/ui_port_edit_dlg.h"

namespace tavrel {

CDlgPortEdit::CDlgPortEdit(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::CDlgPortEdit>()) {
  ui_->setupUi(this);
  ui_->portEdit->setText(QString::fromStdString(ReportPortText()));
  ApplyDialogTexts(this, kDialogId);
}

CDlgPortEdit::~CDlgPortEdit() = default;

void CDlgPortEdit::accept() {
  const auto number = ddx::ReadUnsigned(ui_->portEdit);
  if (!number) return;
  port_ = static_cast<std::uint16_t>(*number & 0xFFFFu);
  QDialog::accept();
}

}  // namespace tavrel
