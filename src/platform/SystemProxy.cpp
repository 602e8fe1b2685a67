/*
 * Maps Windows' proxy text and bypass list onto the values of http_proxy, https_proxy and no_proxy
 * without calling the system, so the mapping runs on any build. fromWindowsSettings sorts the
 * proxy entries by protocol, picks one target per variable in a fixed order of preference, and
 * builds the bypass list only when some proxy results, passing trailing IP wildcards through
 * ipWildcardAsRange.
 */
#include "platform/SystemProxy.h"

#include <QRegularExpression>
#include <QStringList>

namespace systemproxy {
namespace {

QString withScheme(const QString& hostPort, const QString& scheme) {
  return hostPort.contains(QLatin1String("://")) ? hostPort : scheme + QStringLiteral("://") + hostPort;
}

// "10.*" -> "10.0.0.0/8"; "192.168.1.*" -> "192.168.1.0/24"; anything else empty.
QString ipWildcardAsRange(const QString& entry) {
  // One to three octets and then ".*": "1.2.3.4.*" and inner stars such as "10.*.1.*" do not
  // match.
  static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(?:\\.\\d{1,3}){0,2})\\.\\*$"));
  const QRegularExpressionMatch m = form.match(entry);
  if (!m.hasMatch())
    return QString();
  QStringList octets = m.captured(1).split(u'.');
  const int prefix = int(octets.size()) * 8;
  while (octets.size() < 4)
    octets << QStringLiteral("0");
  return octets.join(u'.') + u'/' + QString::number(prefix);
}

}  // namespace

ProxyVariables fromWindowsSettings(const QString& proxy, const QString& bypass) {
  ProxyVariables out;
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  QString http, https, socks, every;
  // An entry without "=" is a plain host:port, the last one winning if several appear; protocols
  // other than http, https and socks are ignored.
  for (const QString& entry : proxy.split(separators, Qt::SkipEmptyParts)) {
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0) {
      every = entry;
      continue;
    }
    const QString protocol = entry.left(eq).trimmed().toLower();
    const QString target = entry.mid(eq + 1).trimmed();
    if (protocol == QLatin1String("http"))
      http = target;
    else if (protocol == QLatin1String("https"))
      https = target;
    else if (protocol == QLatin1String("socks"))
      socks = target;
  }
  // A plain "host:port" serves every protocol; in a per-protocol list, SOCKS serves those
  // without an entry of their own.
  auto pick = [&](const QString& own) {
    if (!own.isEmpty())
      return withScheme(own, QStringLiteral("http"));
    if (!every.isEmpty())
      return withScheme(every, QStringLiteral("http"));
    if (!socks.isEmpty())
      return withScheme(socks, QStringLiteral("socks4"));
    return QString();
  };
  out.http = pick(http);
  out.https = pick(https);
  // Without either proxy, no_proxy stays empty as well.
  if (out.http.isEmpty() && out.https.isEmpty())
    return out;

  // Loopback names are there even with an empty bypass list; the contains check below keeps a
  // listed "localhost" from appearing twice.
  QStringList hosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
  static const QRegularExpression listSeparators(QStringLiteral("[;,\\s]+"));
  for (QString entry : bypass.split(listSeparators, Qt::SkipEmptyParts)) {
    entry = entry.trimmed().toLower();
    if (const qsizetype scheme = entry.indexOf(QLatin1String("://")); scheme >= 0)
      entry = entry.mid(scheme + 3);
    if (entry.startsWith(QLatin1String("*.")))
      entry = entry.mid(2);
    else if (entry.startsWith(u'.'))
      entry = entry.mid(1);
    // A star left over must be a trailing IP wildcard; "web*.example.com" is dropped.
    if (entry.contains(u'*')) {
      entry = ipWildcardAsRange(entry);
      if (entry.isEmpty())
        continue;
    }
    // A lone "*." is empty by now and is skipped too.
    if (entry.startsWith(u'<') || entry.isEmpty() || hosts.contains(entry))
      continue;
    hosts << entry;
  }
  out.noProxy = hosts.join(u',');
  return out;
}

}  // namespace systemproxy
