#pragma once

class QLineEdit;
class QTableView;

namespace tavrel {

// Widens every column of `view` that is narrower than its heading, so that a language with
// longer headings shows them whole. Columns that already fit keep their width, whether the
// template or the user chose it; a column never shrinks here.
void GrowColumnsToHeadings(QTableView* view);

// The same for the heading and the texts of the cells, for short lists whose cells hold texts
// of the language file.
void GrowColumnsToTexts(QTableView* view);

// Keeps `box` at least wide enough to show `chars` of the font's widest letters at once, with the
// frame and margins its style draws around them.
void ShowWholeChars(QLineEdit* box, int chars);

}  // namespace tavrel
