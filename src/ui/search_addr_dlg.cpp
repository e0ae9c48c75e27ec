#include "ui/search_addr_dlg.h"

#include "lang/language.h"
#include "ui/data_exchange.h"
#include "ui/dialog_texts.h"
#include "ui/prompts.h"
#include "ui/ui_search_addr_dlg.h"

namespace tavrel {

CDlgSearchAddr::CDlgSearchAddr(const SearchRange& suggested, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgSearchAddr>()),
      rangeStart_(suggested.rangeStart),
      rangeEnd_(suggested.rangeEnd) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  ui_->startAddress->SetAddress(rangeStart_);
  ui_->endAddress->SetAddress(rangeEnd_);
  ui_->commandTimeout->setText(QString::number(commandTimeout_));
  ShowMode();
  // clicked, not toggled: only the user's choice changes the mode, as with the other controls.
  connect(ui_->rangeMode, &QRadioButton::clicked, this, [this] {
    mode_ = ModeFromControls();
    ShowMode();
  });
  connect(ui_->everyNetworkMode, &QRadioButton::clicked, this, [this] {
    mode_ = ModeFromControls();
    ShowMode();
  });
}

CDlgSearchAddr::~CDlgSearchAddr() = default;

int CDlgSearchAddr::ModeFromControls() const { return ui_->rangeMode->isChecked() ? kRangeMode : kEveryNetworkMode; }

void CDlgSearchAddr::ShowMode() {
  ui_->rangeMode->setChecked(mode_ == kRangeMode);
  ui_->everyNetworkMode->setChecked(mode_ == kEveryNetworkMode);
  ui_->startAddress->setEnabled(mode_ == kRangeMode);
  ui_->endAddress->setEnabled(mode_ == kRangeMode);
}

void CDlgSearchAddr::accept() {
  const auto timeout = ddx::ReadUnsigned(ui_->commandTimeout);
  if (!timeout) return;
  const std::uint32_t start = ui_->startAddress->Address();
  const std::uint32_t end = ui_->endAddress->Address();
  const std::string failure = CheckSearchRange(start, end);
  if (!failure.empty()) {
    Prompts::Message(this, QString::fromStdString(LangText(failure)), QString::fromStdString(LangText("IDS_REMIND")),
                     QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  commandTimeout_ = *timeout;
  rangeStart_ = start;
  rangeEnd_ = end;
  mode_ = ModeFromControls();
  QDialog::accept();
}

}  // namespace tavrel
