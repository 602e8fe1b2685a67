#include "settings/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/AppPaths.h"
#include "platform/Prompts.h"
#include "settings/Settings.h"

namespace settings {

namespace {
QString g_reported;  // the folder reported unwritable, as given by QFileInfo::absoluteFilePath

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A file of a name nobody holds, removed again: a probe left behind by a crash cannot make a
// later start think the folder unwritable.
bool canCreateIn(const QString& folder) {
  QTemporaryFile probe(folder + QStringLiteral("/.Ulakhan.yazma-denemesi-XXXXXX"));
  return probe.open();
}
}  // namespace

QString programFolderProblem(const QString& folder) {
  const QString dir = QFileInfo(folder.isEmpty() ? AppPaths::executableDir() : folder).absoluteFilePath();
  if (!canCreateIn(dir))
    return QStringLiteral(
               "Programın klasörüne yazılamıyor: %1. Ayarlar (Ulakhan.Ini), gönderim kaydı "
               "(Ulakhan.Outbox.db) ve gönderim günlüğü (Actions) bu klasörde tutulur: eksik "
               "ayarlar dosyaya yazılmadan varsayılanlarıyla kullanılır, programda yapılan ayar "
               "değişiklikleri kaydedilmez ve hiçbir mesaj gönderilmez. Bu kullanıcıya klasöre "
               "yazma izni verin ya da programı bu kullanıcının kendi klasörüne kurun.")
        .arg(shown(dir));
  // The file's own rights (read-only on Windows, another owner): opened for writing at its
  // end, nothing written.
  const QString ini = folder.isEmpty() ? settingsFilePath() : dir + QStringLiteral("/Ulakhan.Ini");
  QFile file(ini);
  if (file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::Append))
    return QStringLiteral(
               "Ayarlar dosyasına yazılamıyor: %1 (salt okunur ya da bu kullanıcıya kapalı). "
               "Eksik ayarlar dosyaya yazılmadan varsayılanlarıyla kullanılır ve programda yapılan "
               "ayar değişiklikleri kaydedilmez. Dosyanın salt okunur özelliğini kaldırın ya da "
               "bu kullanıcıya yazma izni verin.")
        .arg(shown(ini));
  return QString();
}

bool reportProgramFolder() {
  const QString problem = programFolderProblem();
  if (problem.isEmpty()) return false;
  g_reported = QFileInfo(AppPaths::executableDir()).absoluteFilePath();
  prompts::current().showError(problem);
  return true;
}

bool folderReportedFor(const QString& path) {
  return !g_reported.isEmpty() && QFileInfo(path).absolutePath() == g_reported;
}

void resetProgramFolderReport() { g_reported.clear(); }

}  // namespace settings
