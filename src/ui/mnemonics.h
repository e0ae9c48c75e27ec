#pragma once

#include <QChar>
#include <QString>
#include <string_view>

namespace tavrel {

// The access letter of a menu or menu entry, by the language key of its text; a null QChar for
// a key that has none. The letters are the program's, not the language file's, so they stay
// the same in every language and a language file never has to carry an '&'.
QChar MnemonicLetter(std::string_view key);

// `text` with `letter` as its access key: its first occurrence (in either case) is marked, or
// "(&X)" is appended when the text lacks it. An '&' already in the text is shown as itself.
QString WithMnemonic(const QString& text, QChar letter);

// The language text of `key` with its access letter, for a menu.
QString MenuText(std::string_view key);

}  // namespace tavrel
