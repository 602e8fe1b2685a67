#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "platform/AppPaths.h"
#include "platform/ProfileFile.h"
#include "platform/Prompts.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsPath.h"

namespace {
// Returned by the profile layer for a missing key; a stored "xyz123" counts as missing too.
const QString kMissing = QStringLiteral("xyz123");
}  // namespace

namespace {
int g_lookOnly = 0;
}  // namespace

settings::LookOnly::LookOnly() { ++g_lookOnly; }
settings::LookOnly::~LookOnly() { --g_lookOnly; }
bool settings::lookingOnly() { return g_lookOnly > 0; }

namespace {
// Windows finds a file whatever the letter case of its name; elsewhere the file of that name in
// another case stands in when the exact name is not there.
QString existingCase(const QString& dir, const QString& name) {
  const QString exact = dir + u'/' + name;
#ifndef Q_OS_WIN
  if (!QFileInfo::exists(exact)) {
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& n : names)
      if (n.compare(name, Qt::CaseInsensitive) == 0)
        return dir + u'/' + n;
  }
#endif
  return exact;
}
}  // namespace

QString settings::resolveIniPath(const QString& file) {
#ifdef Q_OS_WIN
  if (file.contains(u'/') || file.contains(u'\\') || file.contains(u':'))
    return file;
#else
  if (file.contains(u'/'))
    return file;
#endif
  return existingCase(AppPaths::executableDir(), file + QStringLiteral(".Ini"));
}

QString settingsFilePath() { return existingCase(AppPaths::executableDir(), QStringLiteral("Ulakhan.Ini")); }

QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& def) {
  QString path;
  try {
    path = settings::resolveIniPath(file);
    const QString value = profile::readString(path, section, key, kMissing);
    if (value != kMissing || settings::lookingOnly())
      return value == kMissing ? def : value;
    profile::writeString(path, section, key, def);
    return def;
  } catch (const std::exception& e) {
    // Said once at start for the whole folder, not again for every key.
    if (!settings::folderReportedFor(path))
      prompts::current().showMessage(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  return def;
}

void WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value) {
  if (settings::lookingOnly())
    return;
  try {
    profile::writeString(settings::resolveIniPath(file), section, key, value);
  } catch (...) {
    // A failed write is lost without a message, as the operator has always seen it.
  }
}

QString ReadIniValue(const QString& file, const IniKey& k) {
  return ReadIniValue(file, k, k.defaultText());
}

QString ReadIniValue(const QString& file, const IniKey& k, const QString& def) {
  if (k.writeDefault)
    return ReadIniValue(file, k.sectionName(), k.keyName(), def);
  const QString value =
      profile::readString(settings::resolveIniPath(file), k.sectionName(), k.keyName(), kMissing);
  return value == kMissing ? def : value;
}

void WriteIniValue(const QString& file, const IniKey& k, const QString& value) {
  WriteIniValue(file, k.sectionName(), k.keyName(), value);
}
