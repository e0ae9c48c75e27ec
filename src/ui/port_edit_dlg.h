#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class CDlgPortEdit;
}

namespace tavrel {

// Asks for the IP report listening port, starting from the value in SysConfig.ini.
class CDlgPortEdit : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 146;

  explicit CDlgPortEdit(QWidget* parent = nullptr);
  ~CDlgPortEdit() override;

  // The number entered, cut to its low 16 bits; valid after OK.
  std::uint16_t Port() const { return port_; }

 public Q_SLOTS:
  // Keeps the dialog open with the standard message unless the text is a non-negative number.
  void accept() override;

 private:
  std::unique_ptr<Ui::CDlgPortEdit> ui_;
  std::uint16_t port_ = 0;
};

}  // namespace tavrel
