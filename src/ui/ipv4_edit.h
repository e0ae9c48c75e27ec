#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

namespace tavrel {

// An IPv4 address field: four number boxes of 0..255; a blank box counts as 0. The address is
// an unsigned 32-bit number, first octet most significant.
class Ipv4Edit : public QWidget {
  Q_OBJECT

 public:
  explicit Ipv4Edit(QWidget* parent = nullptr);

  std::uint32_t Address() const;
  void SetAddress(std::uint32_t address);
  void Clear();
  bool IsBlank() const;
  QLineEdit* Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
  // About three digits per field: a line edit's own hint is made for some seventeen characters.
  QSize sizeHint() const override;

 Q_SIGNALS:
  void FieldChanged(int field, int value);
  void AddressChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace tavrel
