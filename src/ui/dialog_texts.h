#pragma once

class QWidget;

namespace tavrel {

// The number a control carries in its template (dynamic property "controlId"); -1 when none.
int ControlIdOf(const QWidget* widget);

// Gives a dialog its caption ("IDD%d_Title") and control texts ("IDD%d_%d") from the language
// file. Only the dialog's own controls are visited: a child with a "dialogId" of its own (a page
// inside the main window) has its own numbers and is left to its own call. Missing or empty
// keys keep the template's text.
void ApplyDialogTexts(QWidget* dialog, int dialogId);

}  // namespace tavrel
