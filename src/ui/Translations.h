#pragma once
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace Translations {
// Where Qt's own Turkish texts (qtbase_tr.qm) are looked for, in order: the folder
// "translations" beside the executable (what a copied program folder carries), then Qt's
// own translations folder.
QStringList searchPath();
// Loads qtbase_tr.qm from the first folder of searchPath() that has it and installs it, so
// that the standard buttons read "Evet", "Hayır", "İptal", "Tamam". The program's own texts
// are Turkish already. Returns the file loaded, or empty text when none was found.
QString installQtTurkish(QCoreApplication& app);
}  // namespace Translations
