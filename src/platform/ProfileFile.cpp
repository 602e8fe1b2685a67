#include "platform/ProfileFile.h"

#include "platform/FileOwner.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <mutex>
#include <cerrno>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace profile {
namespace {

using textcodec::decodeCp1254;
using textcodec::encodeCp1254;

enum class Encoding { Utf8, Utf16LE, Utf16BE, Cp1254 };

// How one line of a single-byte file was read.
enum class LineCode { Ascii, Utf8, Cp1254 };

struct Text {
  QString text;
  // The encoding of lines the program adds; UTF-16 files are one encoding throughout.
  Encoding encoding = Encoding::Utf8;
  bool bom = false;  // a byte-order mark in front, kept on write
  // A UTF-8 or Windows-1254 file line by line (line breaks included) as read: its bytes, its
  // text and how it was read, so that a write keeps the bytes of every line it leaves alone.
  QList<QByteArray> rawLines;
  QStringList lines;
  QList<LineCode> codes;
};

// Splits after every "\n"; a last piece without one is a line too.
template <typename Seq, typename Out>
void splitLines(const Seq& all, Out& out) {
  qsizetype pos = 0;
  while (pos < all.size()) {
    qsizetype nl = all.indexOf('\n', pos);
    const qsizetype end = nl < 0 ? all.size() : nl + 1;
    out.append(all.mid(pos, end - pos));
    pos = end;
  }
}

Text decode(const QByteArray& raw) {
  if (raw.startsWith("\xFF\xFE"))
    return {QStringDecoder(QStringDecoder::Utf16LE).decode(QByteArrayView(raw).sliced(2)),
            Encoding::Utf16LE, true, {}, {}, {}};
  if (raw.startsWith("\xFE\xFF"))
    return {QStringDecoder(QStringDecoder::Utf16BE).decode(QByteArrayView(raw).sliced(2)),
            Encoding::Utf16BE, true, {}, {}, {}};
  Text file;
  file.bom = raw.startsWith("\xEF\xBB\xBF");
  splitLines(file.bom ? raw.sliced(3) : raw, file.rawLines);
  // Line by line: a UTF-8 file with one line saved in the Turkish code page (or the other way
  // round) keeps every other line readable.
  bool anyCp1254 = false, anyUtf8 = false;
  for (const QByteArray& line : file.rawLines) {
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) {
      file.codes.append(LineCode::Ascii);
      file.lines.append(QString::fromLatin1(line));
    } else if (textcodec::isUtf8(line)) {
      anyUtf8 = true;
      file.codes.append(LineCode::Utf8);
      file.lines.append(QString::fromUtf8(line));
    } else {
      anyCp1254 = true;
      file.codes.append(LineCode::Cp1254);
      file.lines.append(decodeCp1254(line));
    }
  }
  // A file written by a Turkish Windows system gets its new lines in its code page.
  file.encoding = anyCp1254 && !anyUtf8 ? Encoding::Cp1254 : Encoding::Utf8;
  file.text = file.lines.join(QString());
  return file;
}

QByteArray encodeLine(const QString& line, Encoding encoding) {
  // In the code page while every character fits, else UTF-8, which loses nothing and is
  // what this layer reads first.
  if (encoding == Encoding::Cp1254)
    if (std::optional<QByteArray> bytes = encodeCp1254(line))
      return *bytes;
  return line.toUtf8();
}

QByteArray encode(const Text& file) {
  if (file.encoding == Encoding::Utf16LE)
    return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(file.text));
  if (file.encoding == Encoding::Utf16BE)
    return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(file.text));
  QStringList now;
  splitLines(file.text, now);
  // The lines before and after the one place a write changes keep their bytes.
  const qsizetype old = file.lines.size();
  qsizetype head = 0, tail = 0;
  while (head < now.size() && head < old && now[head] == file.lines[head])
    ++head;
  while (tail < now.size() - head && tail < old - head &&
         now[now.size() - 1 - tail] == file.lines[old - 1 - tail])
    ++tail;
  QByteArray out = file.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  for (qsizetype i = 0; i < head; ++i)
    out += file.rawLines[i];
  // A line replaced in place stays in the encoding it was read in; lines of plain ASCII and
  // new lines take the file's.
  const bool replaced = now.size() - head - tail == 1 && old - head - tail == 1;
  Encoding encoding = file.encoding;
  if (replaced && file.codes[head] != LineCode::Ascii)
    encoding = file.codes[head] == LineCode::Cp1254 ? Encoding::Cp1254 : Encoding::Utf8;
  for (qsizetype i = head; i < now.size() - tail; ++i)
    out += encodeLine(now[i], encoding);
  for (qsizetype i = old - tail; i < old; ++i)
    out += file.rawLines[i];
  return out;
}

// Names compare as Windows compares them, without regard to case. The four Turkish I's are
// one letter here, so a name typed under either the Turkish or the Latin case rule matches.
inline char16_t foldChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80)
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
  if (u == 0x0130 || u == 0x0131)
    return u'i';
  return QChar::toCaseFolded(u);
}

QString folded(QStringView name) {
  QString out(name.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < name.size(); ++i)
    out[i] = QChar(foldChar(name[i]));
  return out;
}

bool sameName(QStringView a, QStringView b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && foldChar(a[i]) != foldChar(b[i]))
      return false;
  }
  return true;
}

inline bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QStringView trimmed(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isBlank(s[b]))
    ++b;
  while (e > b && isBlank(s[e - 1]))
    --e;
  return s.mid(b, e - b);
}

// One physical line: [start, end) is its text without the line break, next is where the
// following line starts (== end when the file ends without a line break).
struct Line {
  qsizetype start;
  qsizetype end;
  qsizetype next;
};

enum class Kind { Other, Section, Key };

struct Parsed {
  Kind kind = Kind::Other;
  QStringView name;   // section or key name, trimmed
  QStringView value;  // key value, trimmed, quotes not yet removed
};

Parsed parseLine(QStringView line) {
  const QStringView t = trimmed(line);
  if (t.isEmpty() || t.front() == u';')
    return {};
  if (t.front() == u'[') {
    const qsizetype close = t.lastIndexOf(u']');
    if (close > 0)
      return {Kind::Section, trimmed(t.mid(1, close - 1)), {}};
    return {};
  }
  const qsizetype eq = t.indexOf(u'=');
  if (eq <= 0)
    return {};
  const QStringView name = trimmed(t.first(eq));
  if (name.isEmpty())
    return {};
  return {Kind::Key, name, trimmed(t.mid(eq + 1))};
}

// Calls f(line, parsed) for each line until f returns false.
template <typename F>
void forEachLine(const QString& text, F&& f) {
  const QStringView all(text);
  qsizetype pos = 0;
  const qsizetype n = all.size();
  while (pos < n) {
    qsizetype nl = all.indexOf(u'\n', pos);
    Line line{pos, nl < 0 ? n : nl, nl < 0 ? n : nl + 1};
    if (line.end > line.start && all[line.end - 1] == u'\r')
      --line.end;
    if (!f(line, parseLine(all.mid(line.start, line.end - line.start))))
      return;
    pos = line.next;
  }
}

QString unquoted(QStringView v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    v = v.mid(1, v.size() - 2);
  return v.left(kMaxValueLength).toString();
}

// The files read last, as bytes and as decoded: a send pass reads a few keys of one file per
// message, and the file is still read each time, but decoded again only when its bytes differ.
// Only settings-sized files: a send log of megabytes is not kept in memory for this.
constexpr qsizetype kRememberedBytes = 256 * 1024;
struct Decoded {
  QString path;
  QByteArray raw;
  Text text;
};

std::optional<Text> load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray raw = f.readAll();
  if (raw.size() > kRememberedBytes)
    return decode(raw);
  static std::mutex lock;
  static std::array<Decoded, 4> recent;
  static size_t oldest = 0;
  {
    const std::lock_guard<std::mutex> held(lock);
    for (const Decoded& d : recent)
      if (d.path == path && d.raw == raw)
        return d.text;
  }
  Text text = decode(raw);
  const std::lock_guard<std::mutex> held(lock);
  auto same = std::find_if(recent.begin(), recent.end(), [&](const Decoded& d) { return d.path == path; });
  Decoded& slot = same != recent.end() ? *same : recent[oldest++ % recent.size()];
  slot = {path, raw, text};
  return text;
}

QString writeError(const QString& path) {
  return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}

bool syncToDisk(int fd) {
#ifdef Q_OS_WIN
  return ::_commit(fd) == 0;
#else
  return ::fsync(fd) == 0;
#endif
}

void syncFolder(const QString& path) {
#ifndef Q_OS_WIN
  // The rename is only durable once the folder entry is on disk.
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  Q_UNUSED(path);
#endif
}

#ifndef Q_OS_WIN
// Rewrites the file through its own inode: owner, group, mode (and links) stay as they are.
// Only for a file whose owner a replacement could not keep. The space is reserved first, so a
// full disk fails before the first byte of the old text is overwritten.
bool rewriteInPlace(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const off_t size = static_cast<off_t>(bytes.size());
  const int reserved = size > 0 ? ::posix_fallocate(fd, 0, size) : 0;
  bool ok = reserved != ENOSPC && reserved != EFBIG && reserved != EIO;
  for (off_t done = 0; ok && done < size;) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(size - done), done);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    done += n > 0 ? n : 0;
  }
  ok = ok && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}
#endif

}  // namespace

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& fallback) {
  try {
    const std::optional<Text> file = load(path);
    if (!file)
      return fallback;
    bool inSection = false;
    bool sectionSeen = false;
    std::optional<QString> found;
    forEachLine(file->text, [&](const Line&, const Parsed& p) {
      if (p.kind == Kind::Section) {
        if (sectionSeen)
          return false;  // only the first section of that name counts
        inSection = sameName(p.name, section);
        sectionSeen = inSection;
      } else if (p.kind == Kind::Key && inSection && sameName(p.name, key)) {
        found = unquoted(p.value);
        return false;
      }
      return true;
    });
    return found ? *found : fallback;
  } catch (...) {
    return fallback;
  }
}

QStringList readKeys(const QString& path, const QString& section) {
  QStringList keys;
  QSet<QString> seen;
  try {
    const std::optional<Text> file = load(path);
    if (!file)
      return keys;
    bool inSection = false;
    bool sectionSeen = false;
    forEachLine(file->text, [&](const Line&, const Parsed& p) {
      if (p.kind == Kind::Section) {
        if (sectionSeen)
          return false;
        inSection = sameName(p.name, section);
        sectionSeen = inSection;
      } else if (p.kind == Kind::Key && inSection) {
        // A hash of folded names, not a search of the list: the send log has many keys.
        if (!seen.contains(folded(p.name))) {
          seen.insert(folded(p.name));
          keys << p.name.toString();
        }
      }
      return true;
    });
  } catch (...) {
  }
  return keys;
}

void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value) {
  QFile existing(path);
  const bool exists = existing.exists();
  Text file;
  QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#ifndef Q_OS_WIN
  struct stat owner = {};
  const bool knownOwner = exists && ::stat(QFile::encodeName(path).constData(), &owner) == 0;
#endif
  if (exists) {
    if (!existing.open(QIODevice::ReadOnly))
      throw ProfileError(writeError(path).toStdString());
    file = decode(existing.readAll());
    existing.close();
    perms = existing.permissions();
  }

  QString& text = file.text;
  const bool crlf = [&] {
    const qsizetype nl = text.indexOf(u'\n');
    return nl > 0 && text[nl - 1] == u'\r';
  }();
  const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  // A line break inside the value would start a new line of the file: a value is one line.
  QString oneLine = value;
  oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

  bool inSection = false;
  bool sectionSeen = false;
  std::optional<Line> keyLine;
  QStringView keyName;
  std::optional<Line> lastInSection;  // last key line of the section, or its header line
  forEachLine(text, [&](const Line& line, const Parsed& p) {
    if (p.kind == Kind::Section) {
      if (sectionSeen)
        return false;
      inSection = sameName(p.name, section);
      sectionSeen = inSection;
      if (inSection)
        lastInSection = line;
    } else if (p.kind == Kind::Key && inSection) {
      lastInSection = line;
      if (sameName(p.name, key)) {
        keyLine = line;
        keyName = p.name;
        return false;
      }
    }
    return true;
  });

  if (keyLine) {
    // The key keeps the spelling it has in the file.
    text.replace(keyLine->start, keyLine->end - keyLine->start,
                 keyName.toString() + u'=' + oneLine);
  } else {
    QString add;
    qsizetype at;
    if (lastInSection) {
      at = lastInSection->next;
      if (lastInSection->next == lastInSection->end)
        add += eol;  // last line of the file had no line break
      add += key + u'=' + oneLine + eol;
    } else {
      at = text.size();
      if (!text.isEmpty() && !text.endsWith(u'\n'))
        add += eol;
      add += u'[' + section + u']' + eol + key + u'=' + oneLine + eol;
    }
    text.insert(at, add);
  }

  const QByteArray bytes = encode(file);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    throw ProfileError(writeError(path).toStdString());
  // A new file will hold the provider password: owner only. An existing file keeps its mode,
  // and its owner and group: run as root, the program must not leave the service's user a
  // root-owned file it can no longer read.
  out.setPermissions(perms);
#ifndef Q_OS_WIN
  if (knownOwner && ::fchown(out.handle(), owner.st_uid, owner.st_gid) != 0) {
    out.cancelWriting();
    if (!rewriteInPlace(path, bytes))
      throw ProfileError(writeError(path).toStdString());
    return;
  }
#endif
  // Every byte must have reached the new file before it replaces the old one: on a full disk
  // the old file stays, whole.
  if (out.write(bytes) != bytes.size() || !out.flush() || !syncToDisk(out.handle()) || !out.commit())
    throw ProfileError(writeError(path).toStdString());
  if (!exists)
    fileowner::adoptFolderOwner(path);
  syncFolder(path);
}

namespace {
// What the last in-place append learnt about a log. It holds while the file still has the size
// and time it had right after that append, so consecutive entries need not read the whole log
// again; any other writer changes the size and the next entry reads the file afresh.
struct AppendMemo {
  QString path;
  QString section;
  qint64 size = -1;
  QDateTime modified;
  Encoding encoding = Encoding::Utf8;
  QString eol;
};

AppendMemo& appendMemo() {
  static AppendMemo memo;
  return memo;
}

std::pair<qint64, QDateTime> sizeAndTime(const QString& path) {
  const QFileInfo info(path);
  return {info.exists() ? info.size() : -1, info.lastModified()};
}

// Where the line can go at the end of the file: the file's encoding and line break, or
// nothing when only writeString gives the right result.
std::optional<std::pair<Encoding, QString>> appendTarget(const QString& path,
                                                         const QString& section) {
  const std::optional<Text> file = load(path);
  if (!file || file->text.isEmpty())
    return std::nullopt;
  const QString& text = file->text;
  // The append equals writeString only when the file's last section is the first (and so the
  // one written to) of that name, and the file ends with a line break.
  int sameNamed = 0;
  bool lastIsOurs = false;
  forEachLine(text, [&](const Line&, const Parsed& p) {
    if (p.kind == Kind::Section) {
      lastIsOurs = sameName(p.name, section);
      sameNamed += lastIsOurs ? 1 : 0;
    }
    return true;
  });
  if (!lastIsOurs || sameNamed != 1 || !text.endsWith(u'\n'))
    return std::nullopt;
  const qsizetype nl = text.indexOf(u'\n');
  const bool crlf = nl > 0 && text[nl - 1] == u'\r';
  return std::pair{file->encoding, crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")};
}
}  // namespace

void appendNewKey(const QString& path, const QString& section, const QString& key,
                  const QString& value) {
  AppendMemo& memo = appendMemo();
  std::optional<std::pair<Encoding, QString>> target;
  if (memo.path == path && memo.section == section &&
      std::pair{memo.size, memo.modified} == sizeAndTime(path))
    target = std::pair{memo.encoding, memo.eol};
  else
    target = appendTarget(path, section);

  QString oneLine = value;  // a value is one line, as writeString stores it
  oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
  std::optional<QByteArray> bytes;
  if (target) {
    const QString line = key + u'=' + oneLine + target->second;
    if (target->first == Encoding::Utf16LE)
      bytes = QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(line));
    else if (target->first == Encoding::Utf16BE)
      bytes = QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(line));
    else
      bytes = encodeLine(line, target->first);
  }
  if (!bytes) {
    memo.path.clear();
    return writeString(path, section, key, value);
  }

  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(*bytes) != bytes->size() ||
      !f.flush()) {
    memo.path.clear();
    throw ProfileError(writeError(path).toStdString());
  }
  f.close();
  const auto [size, modified] = sizeAndTime(path);
  memo = {path, section, size, modified, target->first, target->second};
}

}  // namespace profile
