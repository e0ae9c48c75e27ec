#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "protocol/device_record.h"
#include "ui/ext_edit_dlg.h"
#include "ui/param_page.h"

namespace Ui {
class CDlgParmExt;
}

namespace tavrel {

// The Extended page: the device's extra connection groups. The list is a working copy: adding,
// modifying and deleting rows leave the record alone until the page set is stored.
class CDlgParmExt : public CParamPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 129;
  static constexpr int kMaxGroups = 20;  // created on the page, and stored; a device may report 25

  explicit CDlgParmExt(QWidget* parent = nullptr);
  ~CDlgParmExt() override;

  int DialogId() const override { return kDialogId; }
  void Fill(DeviceRecord* current) override;
  int Store(DeviceRecord* target) override;
  // Also the list's headings and the marks of its rows, which come from the language file too.
  void ApplyTexts() override;

  void OnAdd();
  void OnModify();
  void OnDelete();

  // The group a confirmed editor makes: the work mode as 8 bits limited to 3, the ports' low 16 bits.
  static ExtGroup GroupFrom(const ExtEditValues& values, std::uint32_t used);

 private:
  void AppendRow(const ExtGroup& group, bool marked);
  void ShowRow(int row);
  int SelectedRow() const;
  void SelectRow(int row);
  bool RowMarked(int row) const;

  std::unique_ptr<Ui::CDlgParmExt> ui_;
  std::vector<ExtGroup> rows_;  // one copy per list row; the row's mark stands for Used
};

}  // namespace tavrel
