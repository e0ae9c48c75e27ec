#include "ui/mnemonics.h"

#include <utility>

#include "lang/language.h"

namespace tavrel {
namespace {

// One letter per menu and per entry, unique among the menu bar's titles and within each menu.
constexpr std::pair<std::string_view, char> kLetters[] = {
    {"IDS_PROGRAM", 'F'},   {"IDS_SAVE_LOG", 'S'},   {"IDS_EXIT", 'X'},  // File
    {"IDS_PARMS", 'P'},     {"IDS_OPTION", 'O'},                         // Parameters
    {"IDS_FAST_IP", 'Q'},                                                // the menu bar's command
    {"IDS_OPER", 'O'},      {"IDS_CHANGE_PWD", 'C'}, {"IDS_RESTART", 'R'},   {"IDS_RESET", 'F'},  {"IDS_REPORT", 'R'},
    {"IDS_IP_REPORT", 'I'}, {"IDS_OTHER", 'T'},      {"IDS_IMPORT", 'I'},    {"IDS_EXPORT", 'E'}, {"IDS_COM_CFG", 'V'},
    {"IDS_HELP", 'H'},      {"IDS_ABOUT", 'A'},      {"IDS_FIRM_WIRE", 'F'},
};

}  // namespace

QChar MnemonicLetter(std::string_view key) {
  for (const auto& [letterKey, letter] : kLetters) {
    if (letterKey == key) return QChar::fromLatin1(letter);
  }
  return {};
}

QString WithMnemonic(const QString& text, QChar letter) {
  QString marked = text;
  marked.replace(QLatin1Char('&'), QStringLiteral("&&"));
  if (letter.isNull()) return marked;
  const qsizetype at = marked.indexOf(letter, 0, Qt::CaseInsensitive);
  if (at < 0) return marked + QStringLiteral("(&") + letter.toUpper() + QLatin1Char(')');
  return marked.insert(at, QLatin1Char('&'));
}

QString MenuText(std::string_view key) {
  return WithMnemonic(QString::fromStdString(LangText(key)), MnemonicLetter(key));
}

}  // namespace tavrel
