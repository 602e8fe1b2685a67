/*
 * Maps the settings' firma code to the gateway a send pass uses and to the provider a status check
 * asks, reads FastApi replies, masks phones, cuts answers to column lengths, and builds the status
 * and column queries for either SQL dialect. Callers pass in setting texts and replies and get
 * back plain values. KindPriority folds its setting once and then folds each row's kind with the
 * same foldKind, so both sides of a comparison match.
 */
#include "sending/SendRules.h"

#include <algorithm>

namespace sendrules {

// Only TTMESAJ is compared without regard to case. For "2", any yeniVersiyon other than "0", an
// empty one too, picks FastApi.
SendProvider sendProvider(const QString& firma, const QString& yeniVersiyon, bool urlPostAktif) {
  if (firma == QLatin1String("1"))
    return SendProvider::FigenSoft;
  if (firma == QLatin1String("2"))
    return yeniVersiyon != QLatin1String("0") ? SendProvider::FastApi : SendProvider::Turkcell;
  if (firma == QLatin1String("3"))
    return urlPostAktif ? SendProvider::HttpPostForm : SendProvider::HttpPostXml;
  if (firma == QLatin1String("DataPort"))
    return SendProvider::DataPort;
  if (firma.toUpper() == QLatin1String("TTMESAJ"))
    return SendProvider::TTMesaj;
  return SendProvider::None;
}

QString providerName(SendProvider provider) {
  switch (provider) {
    case SendProvider::FigenSoft: return QStringLiteral("FigenSoft");
    case SendProvider::FastApi: return QStringLiteral("FastApi");
    case SendProvider::Turkcell: return QStringLiteral("Turkcell Fast SMS");
    case SendProvider::HttpPostForm: return QStringLiteral("HTTP POST (form)");
    case SendProvider::HttpPostXml: return QStringLiteral("HTTP POST (XML)");
    case SendProvider::DataPort: return QStringLiteral("DataPort");
    case SendProvider::TTMesaj: return QStringLiteral("TTMesaj");
    case SendProvider::None: break;
  }
  // None, and any value outside the switch, gives an empty name.
  return QString();
}

// Every code is compared exactly, so "ttmesaj" sends through TTMesaj but gets StatusProvider::None
// here.
StatusProvider statusProvider(const QString& firma) {
  if (firma == QLatin1String("2"))
    return StatusProvider::Firma2;
  if (firma == QLatin1String("DataPort"))
    return StatusProvider::DataPort;
  if (firma == QLatin1String("TTMesaj"))
    return StatusProvider::TTMesaj;
  return StatusProvider::None;
}

static bool hasMarker(const QString& reply) {
  // Both markers are two characters long, which is why callers skip them with mid(2).
  return reply.startsWith(QLatin1String("0|")) || reply.startsWith(QLatin1String("0;"));
}

// Servers wrap the reply in blanks and line breaks now and then; they are never part of it.
QString fastApiSendId(const QString& reply) {
  const QString r = reply.trimmed();
  return hasMarker(r) ? r.mid(2) : QString();
}

QString fastApiStatus(const QString& reply) {
  const QString r = reply.trimmed();
  // A reply without the marker comes back as it arrived, with its blanks kept.
  if (!hasMarker(r))
    return reply;
  QString rest = r.mid(2);
  // "0|3|x" gives "3", and "0;5" gives "5", since whichever separator comes first ends the field.
  for (int i = 0; i < rest.size(); ++i) {
    if (rest.at(i) == QLatin1Char('|') || rest.at(i) == QLatin1Char(';'))
      return rest.left(i);
  }
  return rest;
}

QString maskedPhone(const QString& phone) {
  QString out = phone;
  int keep = 4;
  // Walking from the end keeps the last four digits: "+90 532 123 45 67" becomes "+** *** *** 45
  // 67".
  for (qsizetype i = out.size() - 1; i >= 0; --i) {
    if (!out[i].isDigit())
      continue;
    if (keep > 0)
      --keep;
    else
      out[i] = u'*';
  }
  return out;
}

QString fitColumn(const QString& text, int length) {
  return length > 0 && text.size() > length ? text.left(length) : text;
}

QString statusQuery(SqlDialect::Kind kind, const QString& flagColumn) {
  if (kind == SqlDialect::Kind::SqlServer)
    return QStringLiteral("Select * from SMS WITH (NOLOCK) where GTARIH>GETDATE()-1 AND ISNULL(") +
           flagColumn +
           QStringLiteral(",0)=1 AND ISNULL(OPERATORSMSID,'')<>'' AND ISNULL(OPERATORSMSRESULT,'')='' ");
  // datetime() reads both "yyyy-mm-dd hh:mm:ss" and the ISO form with a "T", which a plain
  // text comparison would order wrongly.
  return QStringLiteral("Select * from SMS where datetime(GTARIH)>datetime('now','localtime','-1 day') AND IFNULL(") +
         flagColumn +
         QStringLiteral(",0)=1 AND IFNULL(OPERATORSMSID,'')<>'' AND IFNULL(OPERATORSMSRESULT,'')='' ");
}

QString smsColumnsQuery(SqlDialect::Kind kind) {
  // Both forms return only the column set, which is enough for reading the table's column names.
  return kind == SqlDialect::Kind::SqlServer ? QStringLiteral("SELECT TOP 0 * FROM SMS")
                                             : QStringLiteral("SELECT * FROM SMS LIMIT 0");
}

std::optional<int> rowPauseMs(const QString& text) {
  const QString t = text.trimmed();
  // Rejecting every non-digit turns down signs and inner blanks ("-5", "5 0"). Digit strings too
  // long for int fail through ok.
  if (t.isEmpty() || std::any_of(t.begin(), t.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
    return std::nullopt;
  bool ok = false;
  const int ms = t.toInt(&ok);
  if (!ok || ms > kMaxRowPauseMs)
    return std::nullopt;
  return ms;
}

QString foldKind(const QString& kind) {
  // Composing first turns a decomposed İ into U+0130, so the switch sees it. A dot that stays
  // uncombined is dropped by case 0x0307.
  const QString composed = kind.normalized(QString::NormalizationForm_C);
  QString out;
  out.reserve(composed.size());
  for (QChar c : composed) {
    if (c.isSpace())
      continue;
    switch (c.unicode()) {
      case 0x0130:  // İ
      case 0x0131:  // ı
      case u'I':
        out += u'i';
        continue;
      case 0x0307:  // the dot of a decomposed İ
        continue;
      default:
        out += QString(c).toCaseFolded();
    }
  }
  return out;
}

// "checkin, VIP*, checkin, *, late" keeps checkin, VIP* and *. The second checkin (a repeat) and
// late (behind *) go to m_ineffective. VIP and VIP* are different entries because the prefix flag
// is compared as well.
KindPriority::KindPriority(const QString& setting) {
  bool everything = false;
  for (const QString& part : setting.split(u',')) {
    const QString typed = part.trimmed();
    QString folded = foldKind(typed);
    if (folded.isEmpty())
      continue;
    const bool prefix = folded.endsWith(u'*');
    if (prefix)
      folded.chop(1);
    const bool repeat = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
      return e.prefix == prefix && e.folded == folded;
    });
    if (repeat || everything) {
      m_ineffective << typed;
      continue;
    }
    m_entries.append({typed, folded, prefix});
    everything = prefix && folded.isEmpty();
  }
}

int KindPriority::rank(const QString& kind) const {
  // With no entries, rank and unlisted() are both 0, so no kind is urgent.
  if (m_entries.isEmpty())
    return 0;
  const QString folded = foldKind(kind);
  for (qsizetype i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    // The first match wins. An empty prefix from "*" matches every kind, an empty one too, because
    // startsWith("") holds.
    if (e.prefix ? folded.startsWith(e.folded) : folded == e.folded)
      return int(i);
  }
  return unlisted();
}

QStringList KindPriority::entries() const {
  QStringList out;
  for (const Entry& e : m_entries)
    out << e.typed;
  return out;
}

}  // namespace sendrules
