#include "data/Utils.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/FileOwner.h"
#include "platform/HttpClient.h"
#include "platform/Launcher.h"
#include "platform/ProfileFile.h"
#include "platform/Prompts.h"

namespace {

// The web services' receive time-out; a server that accepts and never answers must not hold
// the send pass forever.
constexpr int kXmlPostReadTimeoutMs = 120000;
constexpr int kXmlPostConnectTimeoutMs = 30000;

// The numbers already used in the log's keys of one second. Kept from the last entry while the
// log still has the size and time that entry left, so a long log is not read again for every
// entry; a log changed by anyone else is read afresh.
struct TakenNumbers {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  QString stamp;
  QSet<int> numbers;
};

TakenNumbers& takenMemo() {
  static TakenNumbers memo;
  return memo;
}

QSet<int> takenNumbers(const QString& path, const QString& stamp) {
  const TakenNumbers& memo = takenMemo();
  const QFileInfo info(path);
  if (memo.path == path && info.exists() && memo.size == info.size() &&
      memo.modified == info.lastModified())
    return memo.stamp == stamp ? memo.numbers : QSet<int>();
  QSet<int> taken;
  const QString prefix = stamp + QStringLiteral(" (");
  for (const QString& key : profile::readKeys(path, QStringLiteral("Liste"))) {
    if (!key.startsWith(prefix) || !key.endsWith(u')'))
      continue;
    bool ok = false;
    const int n = key.mid(prefix.size(), key.size() - prefix.size() - 1).toInt(&ok);
    if (ok)
      taken.insert(n);
  }
  return taken;
}

// The log key's number: from 10 to 98, drawn at random. Within one second two entries may
// draw the same one; a key already in the log is never reused, so no entry replaces another.
// When all 89 are taken in one second the numbers go on above 98.
int freeLogNumber(const QSet<int>& taken) {
  if (taken.size() < 89) {
    for (;;) {
      const int n = QRandomGenerator::global()->bounded(10, 99);
      if (!taken.contains(n))
        return n;
    }
  }
  int n = 99;
  while (taken.contains(n))
    ++n;
  return n;
}

ActionLogRotation& rotation() {
  static ActionLogRotation r;
  return r;
}

// Renames path to path.1 (older ones one number up). The folder and every file keep their
// owner and mode, so a log created owner-only stays so.
void rotateIfFull(const QString& path) {
  const ActionLogRotation& r = rotation();
  const QFileInfo info(path);
  if (!info.exists() || info.size() < r.maxBytes)
    return;
  const auto numbered = [&path](int n) -> QString { return path + u'.' + QString::number(n); };
  QFile::remove(numbered(r.keep));
  for (int n = r.keep - 1; n >= 1; --n)
    if (QFile::exists(numbered(n)))
      QFile::rename(numbered(n), numbered(n + 1));
  if (r.keep > 0)
    QFile::rename(path, numbered(1));
  else
    QFile::remove(path);
}

}  // namespace

void setActionLogRotation(const ActionLogRotation& r) { rotation() = r; }

void WriteActionLog(const QString& fileName, const QString& text) {
  try {
    QString name = fileName;
    name.replace(u'/', u'.');
    // Only a backslash can still separate folders here.
    name = name.mid(name.lastIndexOf(u'\\') + 1);
    const QString folder = AppPaths::executableDir() + QStringLiteral("/Actions");
    const bool hadFolder = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder))
      return;
    if (!hadFolder)
      fileowner::adoptFolderOwner(folder);
    const QString path = folder + u'/' + name;
    // A log marked read-only keeps what it holds: the entry is lost, as a refused write is.
    const QFileInfo info(path);
    if (info.exists() && !info.permissions().testFlag(QFileDevice::WriteOwner))
      return;
    rotateIfFull(path);
    const QString stamp = dateTimeText(Clock::now());
    QSet<int> taken = takenNumbers(path, stamp);
    const int number = freeLogNumber(taken);
    takenMemo().path.clear();  // until the entry is in the file
    profile::appendNewKey(path, QStringLiteral("Liste"), stamp + QStringLiteral(" (") +
                                                         QString::number(number) + u')',
                          text);
    taken.insert(number);
    const QFileInfo written(path);
    takenMemo() = {path, written.size(), written.lastModified(), stamp, std::move(taken)};
  } catch (...) {
    // The log must never stop a send: a lost entry is accepted.
  }
}

QString maskSecrets(QString text, const QStringList& secrets) {
  // Longest first, so a secret that holds another is masked whole.
  QStringList ordered = secrets;
  std::sort(ordered.begin(), ordered.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& secret : ordered)
    if (!secret.isEmpty())
      text.replace(secret, QLatin1String(kSecretMask));
  return text;
}

QString XmlPost(const QString& url, const QString& body, const QStringList& secrets) {
  WriteActionLog(QStringLiteral("Sms.log"),
                 maskSecrets(QStringLiteral("Mesaj[") + url + QStringLiteral("]:") + body, secrets));

  HttpClient client;
  client.setReadTimeoutMs(kXmlPostReadTimeoutMs);
  client.setConnectTimeoutMs(kXmlPostConnectTimeoutMs);
  return client.post(url, body.toUtf8(), "text/xml; charset=UTF-8").text();
}

QString ClearTRChars(const QString& text) {
  // Order matters: Ç becomes ç first, then every ç becomes c.
  static const char16_t kPasses[12][2] = {
      {u'\u015E', u'S'}, {u'\u015F', u's'}, {u'\u011E', u'g'},      {u'\u011F', u'g'},
      {u'\u0130', u'I'}, {u'\u0131', u'i'}, {u'\u00C7', u'\u00E7'}, {u'\u00E7', u'c'},
      {u'\u00D6', u'O'}, {u'\u00F6', u'o'}, {u'\u00DC', u'U'},      {u'\u00FC', u'u'},
  };
  QString out = text;
  for (const auto& pass : kPasses)
    out.replace(QChar(pass[0]), QChar(pass[1]));
  return out;
}

QString SQLDateText(const QDateTime& dt) {
  const QDate d = dt.date();
  return QString::asprintf("'%02d.%02d.%04d'", d.month(), d.day(), d.year());
}

void OpenInNotepad(const QString& path, std::function<void()> failed) {
  // The path is one argument of its own: blanks in it need no quoting and no shell sees it.
#ifdef Q_OS_WIN
  const QString editor = QStringLiteral("NotePad.Exe");
#else
  // xdg-open ends with a non-zero code when no program is registered for the file.
  const QString editor = QStringLiteral("xdg-open");
#endif
  launcher::startWatched(editor, {path}, [failed = std::move(failed)](int code) {
    if (code != 0 && failed)
      failed();
  });
}

bool AskYesNo(const QString& question) { return prompts::current().askYesNo(question); }

QString errorBoxText(const QString& message) {
  // An empty text stays empty: there is no last character to judge.
  if (!message.isEmpty() && message.back() > u'.')
    return message + u'.';
  return message;
}

QString longTimeText(const QDateTime& dt, const QLocale& locale) {
  // The long time format without a time-zone name ("t" in Qt's pattern), which some
  // locales add: the log and the hotel's LOG table hold a plain clock time.
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString plain;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    if (!quoted && c == u't')
      continue;
    plain += c;
  }
  plain = plain.trimmed();
  if (plain.isEmpty())
    plain = QStringLiteral("HH:mm:ss");
  return locale.toString(dt.time(), plain);
}

QString dateTimeText(const QDateTime& dt, const QLocale& locale) {
  return locale.toString(dt.date(), QLocale::ShortFormat) + u' ' + longTimeText(dt, locale);
}

int skipSqlBlanksAndComments(const QString& s) {
  int i = 0;
  const int n = s.size();
  while (i < n) {
    if (s[i].isSpace()) {
      ++i;
    } else if (s.mid(i, 2) == QLatin1String("--")) {
      const int end = s.indexOf(QLatin1Char('\n'), i);
      i = end < 0 ? n : end + 1;
    } else if (s.mid(i, 2) == QLatin1String("/*")) {
      const int end = s.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else {
      break;
    }
  }
  return i;
}
