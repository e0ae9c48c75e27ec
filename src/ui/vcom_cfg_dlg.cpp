#include "ui/vcom_cfg_dlg.h"

#include <QComboBox>
#include <QStringList>
#include <filesystem>

#include "app/flow_host.h"
#include "lang/language.h"
#include "ui/dialog_texts.h"
#include "ui/prompts.h"
#include "ui/ui_vcom_cfg_dlg.h"

namespace tavrel {
namespace {

QString Text(const char* key) { return QString::fromStdString(LangText(key)); }

void ShowRefusal(QWidget* parent, const QString& text) {
  Prompts::Message(parent, text, Text("IDS_REMIND"), QMessageBox::Information);
}

}  // namespace

bool CDlgVComCfg::CheckDevice(const DeviceRecord& record, QWidget* parent) {
  const std::string refusal = VirtualComRefusal(record);
  if (!refusal.empty()) {
    ShowRefusal(parent, QString::fromStdString(refusal));
    return false;
  }
  if (record.busy) {
    ShowRefusal(parent, Text("IDS_VCOM_DEV_BUSY"));
    return false;
  }
  return true;
}

CDlgVComCfg::CDlgVComCfg(DeviceRecord& record, std::shared_ptr<FlowHost> host, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CDlgVComCfg>()),
      record_(record),
      host_(std::move(host)),
      busy_(record) {
  ui_->setupUi(this);
  ApplyDialogTexts(this, kDialogId);
  lists_ = {ui_->comList1, ui_->comList2, ui_->comList3, ui_->comList4,
            ui_->comList5, ui_->comList6, ui_->comList7, ui_->comList8};
  QStringList entries;
  for (int number = 1; number <= kVirtualComNumbers; ++number) entries << QStringLiteral("COM%1").arg(number);
  // Only a record nobody else is using may be changed; CheckDevice keeps that case away.
  const int count = busy_.Acquired() ? VirtualComPortCount(record_) : 0;
  if (busy_.Acquired()) ProposeVirtualComs(record_);
  for (int i = 0; i < kVirtualComPorts; ++i) {
    QComboBox* list = lists_[static_cast<std::size_t>(i)];
    list->addItems(entries);
    list->setCurrentIndex(ProposedVirtualComIndex(i));
    list->setEnabled(i < count);
  }
  ui_->generateButton->setEnabled(busy_.Acquired());
}

CDlgVComCfg::~CDlgVComCfg() = default;

void CDlgVComCfg::accept() {
  if (!busy_.Acquired()) return;
  const int count = VirtualComPortCount(record_);
  for (int i = 0; i < count; ++i) {
    record_.Ports[static_cast<std::size_t>(i)].VirtualComIndex =
        static_cast<std::uint8_t>(lists_[static_cast<std::size_t>(i)]->currentIndex());
  }
  QDialog::accept();
  const QString path = Prompts::PromptFilePath(parentWidget(), false, Text("IDS_EXPORT_VCOM_CFG"),
                                               QString::fromLatin1(kVirtualComFileName));
  if (path.isEmpty()) return;
  // Like the program's other profile writes, a failure shows no box; WrittenPath() stays empty.
  if (WriteVirtualComFile(record_, std::filesystem::path(path.toStdU16String()), *host_)) writtenPath_ = path;
}

}  // namespace tavrel
