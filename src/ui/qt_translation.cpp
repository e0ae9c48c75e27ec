#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "lang/language.h"

namespace tavrel {

QString ApplyQtTranslation() {
  // Parented to the application, so it lives exactly as long as the translations it serves.
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  const QString locale = QString::fromStdString(LanguageLocale()).trimmed();
  if (locale.isEmpty() || QCoreApplication::instance() == nullptr) return {};
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  // QTranslator::load drops the locale's suffixes in turn, so "zh_CN" may also find "qtbase_zh".
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return {};
  }
  QCoreApplication::installTranslator(translator.get());
  installed = translator.release();
  return installed->filePath();
}

}  // namespace tavrel
