#include "ui/layout_fit.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace tavrel {
namespace {

void GrowColumns(QTableView* view, bool withCells) {
  QHeaderView* header = view->horizontalHeader();
  // The cells' hint is public on the base class only.
  const QAbstractItemView* cells = view;
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    int needed = header->sectionSizeHint(column);
    if (withCells) needed = std::max(needed, cells->sizeHintForColumn(column));
    if (view->columnWidth(column) < needed) view->setColumnWidth(column, needed);
  }
}

}  // namespace

void GrowColumnsToHeadings(QTableView* view) { GrowColumns(view, false); }

void GrowColumnsToTexts(QTableView* view) { GrowColumns(view, true); }

}  // namespace tavrel
