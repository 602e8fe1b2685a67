/*
 * Installs Qt's own Turkish texts for the application: searchPath lists the folder beside the
 * executable, then Qt's translations folder, and installQtTurkish tries them in that order and
 * installs the first that loads.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations {
QStringList searchPath() {
  return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtTurkish(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  for (const QString& dir : searchPath()) {
    if (translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                         QStringLiteral("_"), dir)) {
      QCoreApplication::installTranslator(translator);
      return translator->filePath();
    }
  }
  // Nothing loaded, so the unused translator is freed at once rather than kept as a child of app.
  delete translator;
  return QString();
}
}  // namespace Translations
