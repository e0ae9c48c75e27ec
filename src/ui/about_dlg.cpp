#include "ui/about_dlg.h"

#include <QFont>

#include "app/notes_file.h"
#include "app/version.h"
#include "base/paths.h"
#include "base/text_format.h"
#include "lang/language.h"
#include "ui/dialog_texts.h"
#include "ui/ui_about_dlg.h"

namespace tavrel {
namespace {

constexpr std::string_view kSerialNumber = "2018090800001";

}  // namespace

QString ReadNotesFile(const std::filesystem::path& path) {
  const std::u16string text = ReadNotesText(path);
  // Built from the code units as they are: QString::fromUtf16 would drop a byte-order mark.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::CAboutDlg>()) {
  ui_->setupUi(this);
  // The window icon is the main window's, or the application's when there is no parent.
  const QIcon icon = windowIcon();
  if (icon.isNull()) {
    ui_->iconLabel->hide();
  } else {
    ui_->iconLabel->setPixmap(icon.pixmap(48, 48));
  }
  QFont productFont = ui_->productName->font();
  productFont.setBold(true);
  productFont.setPointSizeF(productFont.pointSizeF() * 1.3);
  ui_->productName->setFont(productFont);
  ui_->notesBox->setPlainText(ReadNotesFile(ProgramFilePath("update.dll")));
  ApplyDialogTexts(this, kDialogId);
  ui_->versionText->setText(
      QString::fromStdString(FormatText(LangText("IDS_ABOUT_VERSION"), {ProgramDisplayVersion()})));
  ui_->serialText->setText(QString::fromStdString(FormatText(LangText("IDS_ABOUT_SN"), {std::string(kSerialNumber)})));
  ui_->pathsText->setText(QString::fromStdString(DescribePaths(CurrentPaths())).trimmed());
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace tavrel
