#pragma once

#include <QString>

namespace tavrel {

// Loads Qt's own translation (qtbase_<locale>.qm) for the locale the language in use names,
// replacing the one loaded before, so that file dialogs, message box buttons and the edit
// fields' context menus speak the program's language. A locale without a translation, or
// none at all, leaves Qt's built-in English. Returns the file loaded, empty when none.
QString ApplyQtTranslation();

}  // namespace tavrel
