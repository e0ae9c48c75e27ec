#pragma once

#include <QPointer>
#include <array>
#include <atomic>

class QTabWidget;
class QWidget;

namespace tavrel {

struct DeviceRecord;
class CParamPage;

// The five parameter pages of the main window, shown as its tabs: Base, Network, Serial and
// Operation always, Extended as the fifth tab only for devices with extended groups.
class PageSet {
 public:
  static constexpr int kPageCount = 5;
  static constexpr int kExtendedIndex = 4;

  // Creates the pages as pages of `tabs`. `allowMacChange` must outlive the pages.
  PageSet(QTabWidget* tabs, const std::atomic<int>& allowMacChange);
  ~PageSet();
  PageSet(const PageSet&) = delete;
  PageSet& operator=(const PageSet&) = delete;

  // Shows `current` on the pages (null: no current device). The pages edit it in place until
  // the next call, so the caller keeps it alive until then. Inserts or removes the Extended tab
  // by the record's ExtKind.
  void FillAllPages(DeviceRecord* current);
  // Stores the pages into `record`, the Extended page only with `withExtended`: 0 done, 1 when a
  // page refused (its message shown, its tab brought to the front). A record on which a flow is
  // running is left alone and 0 returned.
  int StoreAllPages(DeviceRecord& record, bool withExtended);

  // Page 0..4 in tab order, and its dialog number (its "dialogId" property) for the texts.
  QWidget* Page(int index) const;
  int DialogIdOf(int index) const;
  // Gives the tabs and every page, the hidden Extended page too, the texts of the language in use.
  void ApplyTexts();
  // Applies the MAC-change permission now; the Base page also applies it every 100 ms itself.
  void Tick();

 private:
  CParamPage* PageAt(int index) const;
  void ShowExtendedTab(bool shown);

  QTabWidget* tabs_;
  std::array<QPointer<CParamPage>, kPageCount> pages_;
};

}  // namespace tavrel
