#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "app/settings.h"

namespace Ui {
class CDlgOption;
}

namespace tavrel {

// The program-wide options: the two write permissions, the device unlock password and the
// interface language. The settings file is read afresh on opening, so a hand edit made while
// the program runs takes over even if the dialog is then cancelled. A language switch applies
// and is recorded at once, whatever button closes the dialog.
class CDlgOption : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 141;

  // `settings` belongs to the main window; `applyMainTexts` re-texts it after a language switch.
  CDlgOption(AppSettings& settings, std::function<void()> applyMainTexts, QWidget* parent = nullptr);
  ~CDlgOption() override;

 public Q_SLOTS:
  void accept() override;

 private:
  void FillLanguages();
  void OnLanguageChanged(int index);
  void ApplyTexts();

  std::unique_ptr<Ui::CDlgOption> ui_;
  AppSettings& settings_;
  std::function<void()> applyMainTexts_;
};

}  // namespace tavrel
