#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <memory>

namespace Ui {
class CAboutDlg;
}

namespace tavrel {

// Product name, version, build serial number and the notes of update.dll beside the
// executable. Its texts never come from the language file.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 100;

  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

 private:
  std::unique_ptr<Ui::CAboutDlg> ui_;
};

// The notes file as UTF-16LE text: one character per two bytes, a final odd byte dropped, a
// byte-order mark kept as the first character. Empty when the file is not a readable regular
// file.
QString ReadNotesFile(const std::filesystem::path& path);

}  // namespace tavrel
