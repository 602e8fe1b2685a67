#include "platform/ServiceInstall.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace serviceinstall {

namespace {
// Rights that change a file or folder (winnt.h): write data or add a file, append or add a
// folder, write extended attributes, delete a child, delete, change the rights, change the
// owner, and the generic write and all.
constexpr uint32_t kChanging = 0x0002 | 0x0004 | 0x0010 | 0x0040 | 0x00010000 | 0x00040000 | 0x00080000 |
                               0x40000000 | 0x10000000;

const QStringList& trusted() {
  static const QStringList sids = {
      QStringLiteral("S-1-5-18"),      // LocalSystem
      QStringLiteral("S-1-5-32-544"),  // Administrators
      QStringLiteral("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"),  // TrustedInstaller
  };
  return sids;
}
}  // namespace

QString serviceSid(const QString& name) {
  const QString upper = name.toUpper();
  QByteArray utf16le;
  for (const QChar c : upper) {
    const char16_t u = c.unicode();
    utf16le.append(char(u & 0xff));
    utf16le.append(char(u >> 8));
  }
  const QByteArray hash = QCryptographicHash::hash(utf16le, QCryptographicHash::Sha1);
  QString sid = QStringLiteral("S-1-5-80");
  for (int i = 0; i < 5; ++i)
    sid += u'-' + QString::number(qFromLittleEndian<quint32>(hash.constData() + 4 * i));
  return sid;
}

QStringList untrustedWriters(const Security& security, const QStringList& alsoTrusted) {
  const auto ok = [&](const QString& sid) { return trusted().contains(sid) || alsoTrusted.contains(sid); };
  QStringList writers;
  const auto add = [&](const QString& sid) {
    if (!ok(sid) && !writers.contains(sid))
      writers << sid;
  };
  if (!security.ownerSid.isEmpty())
    add(security.ownerSid);
  if (!security.hasDacl) {
    add(QStringLiteral("S-1-1-0"));  // Everyone
    return writers;
  }
  for (const AccessEntry& e : security.entries)
    if (e.allow && !e.inheritOnly && (e.mask & kChanging))
      add(e.sid);
  return writers;
}

}  // namespace serviceinstall
