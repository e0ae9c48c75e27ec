#include "ui/about_dlg.h"

#include <QFont>

#include "base/ini_file.h"
#include "base/paths.h"
#include "ui/ui_about_dlg.h"

namespace tavrel {

QString ReadNotesFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadRegularFile(path);
  if (!bytes) return {};
  const qsizetype count = static_cast<qsizetype>(bytes->size() / 2);
  QString text(count, Qt::Uninitialized);
  for (qsizetype i = 0; i < count; ++i) {
    const auto low = static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(2 * i)]);
    const auto high = static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(2 * i + 1)]);
    text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
  }
  // A text box shows a window text, which ends at the first zero character.
  const qsizetype zero = text.indexOf(QChar(u'\0'));
  if (zero >= 0) text.truncate(zero);
  return text;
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
  ui_->notesBox->setPlainText(ReadNotesFile(ExeDir() / "update.dll"));
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace tavrel
