#include "ui/page_set.h"

#include <QTabWidget>

#include "lang/language.h"
#include "protocol/device_record.h"
#include "ui/parm_base_dlg.h"
#include "ui/parm_com_dlg.h"
#include "ui/parm_ext_dlg.h"
#include "ui/parm_net_dlg.h"
#include "ui/parm_oper_dlg.h"

namespace tavrel {
namespace {

constexpr const char* kTabKeys[PageSet::kPageCount] = {"IDS_TAB_BASE", "IDS_TAB_NET", "IDS_TAB_COM", "IDS_TAB_OPER",
                                                       "IDS_TAB_EXT"};

QString TabText(int index) { return QString::fromStdString(LangText(kTabKeys[index])); }

}  // namespace

PageSet::PageSet(QTabWidget* tabs, const std::atomic<int>& allowMacChange) : tabs_(tabs) {
  pages_[0] = new CDlgParmBase(allowMacChange);
  pages_[1] = new CDlgParmNet;
  pages_[2] = new CDlgParmCom;
  pages_[3] = new CDlgParmOper;
  pages_[4] = new CDlgParmExt;
  for (int i = 0; i < kExtendedIndex; ++i) tabs_->addTab(PageAt(i), TabText(i));
  // The Extended page waits hidden under the tabs until a device with extended groups is shown.
  PageAt(kExtendedIndex)->setParent(tabs_);
  PageAt(kExtendedIndex)->hide();
  tabs_->setCurrentIndex(0);
}

PageSet::~PageSet() {
  // The tab widget deletes its pages when it goes first; otherwise the pages go here.
  for (QPointer<CParamPage>& page : pages_) delete page.data();
}

CParamPage* PageSet::PageAt(int index) const { return pages_[static_cast<std::size_t>(index)].data(); }

QWidget* PageSet::Page(int index) const { return index >= 0 && index < kPageCount ? PageAt(index) : nullptr; }

int PageSet::DialogIdOf(int index) const {
  const CParamPage* page = PageAt(index);
  return page != nullptr ? page->DialogId() : -1;
}

void PageSet::ApplyTexts() {
  for (int i = 0; i < kPageCount; ++i) {
    CParamPage* page = PageAt(i);
    if (const int index = tabs_->indexOf(page); index >= 0) tabs_->setTabText(index, TabText(i));
    page->ApplyTexts();
    page->update();
  }
}

void PageSet::Tick() {
  if (auto* base = qobject_cast<CDlgParmBase*>(PageAt(0))) base->ApplyMacPermission();
}

void PageSet::ShowExtendedTab(bool shown) {
  CParamPage* extended = PageAt(kExtendedIndex);
  const int index = tabs_->indexOf(extended);
  if (shown) {
    if (index < 0) tabs_->insertTab(kExtendedIndex, extended, TabText(kExtendedIndex));
    return;
  }
  tabs_->setCurrentIndex(0);
  if (index >= 0) tabs_->removeTab(index);
  extended->hide();
  tabs_->setCurrentIndex(0);
}

void PageSet::FillAllPages(DeviceRecord* current) {
  for (int i = 0; i < kExtendedIndex; ++i) PageAt(i)->Fill(current);
  const bool extended = current != nullptr && current->ExtKind != 0;
  // Without a device the Extended page is emptied too, so that no old groups linger in it.
  PageAt(kExtendedIndex)->Fill(extended ? current : nullptr);
  ShowExtendedTab(extended);
}

int PageSet::StoreAllPages(DeviceRecord& record, bool withExtended) {
  if (record.busy) return 0;
  const int count = withExtended ? kPageCount : kExtendedIndex;
  for (int i = 0; i < count; ++i) {
    CParamPage* page = PageAt(i);
    if (page->Store(&record) == 0) continue;
    // Bring the refused field into view: it was given the focus while its page may have been hidden.
    if (tabs_->indexOf(page) >= 0) {
      tabs_->setCurrentWidget(page);
      if (QWidget* field = page->focusWidget()) field->setFocus();
    }
    return 1;
  }
  return 0;
}

}  // namespace tavrel
