#include "ui/layout_fit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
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

void ShowWholeChars(QLineEdit* box, int chars) {
  // The box's own measure, as its size hint takes it, but for `chars` letters instead of its
  // default room: the text and the cursor after it (else the box scrolls by the cursor's
  // width), the box's inner margins (2 on each side), its text margins, then what the style
  // adds for the frame.
  constexpr int kInnerMargin = 2;
  const QMargins margins = box->textMargins() + box->contentsMargins();
  const QFontMetrics metrics = box->fontMetrics();
  const int cursor = box->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, box);
  const QSize text(metrics.horizontalAdvance(QString(chars, QLatin1Char('W'))) + cursor + 2 * kInnerMargin +
                       margins.left() + margins.right(),
                   metrics.height() + margins.top() + margins.bottom());
  QStyleOptionFrame option;
  option.initFrom(box);
  option.rect = box->contentsRect();
  option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width());
}

void GrowColumnsToHeadings(QTableView* view) { GrowColumns(view, false); }

void GrowColumnsToTexts(QTableView* view) { GrowColumns(view, true); }

}  // namespace tavrel
