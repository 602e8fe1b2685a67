#include "settings/Settings.h"

#include <exception>

#include "platform/AppPaths.h"
#include "platform/ProfileFile.h"
#include "platform/Prompts.h"
#include "settings/SettingsPath.h"

namespace {
// Returned by the profile layer for a missing key; a stored "xyz123" counts as missing too.
const QString kMissing = QStringLiteral("xyz123");
}  // namespace

QString settings::resolveIniPath(const QString& file) {
#ifdef Q_OS_WIN
  if (file.contains(u'/') || file.contains(u'\\') || file.contains(u':'))
    return file;
#else
  if (file.contains(u'/'))
    return file;
#endif
  return AppPaths::executableDir() + u'/' + file + QStringLiteral(".Ini");
}

QString settingsFilePath() { return AppPaths::executableDir() + QStringLiteral("/Ulakhan.Ini"); }

QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& def) {
  try {
    const QString path = settings::resolveIniPath(file);
    const QString value = profile::readString(path, section, key, kMissing);
    if (value != kMissing)
      return value;
    profile::writeString(path, section, key, def);
    return def;
  } catch (const std::exception& e) {
    prompts::current().showMessage(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  return def;
}

void WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value) {
  try {
    profile::writeString(settings::resolveIniPath(file), section, key, value);
  } catch (...) {
    // A failed write is lost without a message, as the operator has always seen it.
  }
}

QString ReadIniValue(const QString& file, const IniKey& k) {
  return ReadIniValue(file, k.sectionName(), k.keyName(), k.defaultText());
}

QString ReadIniValue(const QString& file, const IniKey& k, const QString& def) {
  return ReadIniValue(file, k.sectionName(), k.keyName(), def);
}

void WriteIniValue(const QString& file, const IniKey& k, const QString& value) {
  WriteIniValue(file, k.sectionName(), k.keyName(), value);
}
