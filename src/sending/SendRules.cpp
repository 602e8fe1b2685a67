#include "sending/SendRules.h"

namespace sendrules {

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
  return QString();
}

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
  return reply.startsWith(QLatin1String("0|")) || reply.startsWith(QLatin1String("0;"));
}

// Servers wrap the reply in blanks and line breaks now and then; they are never part of it.
QString fastApiSendId(const QString& reply) {
  const QString r = reply.trimmed();
  return hasMarker(r) ? r.mid(2) : QString();
}

QString fastApiStatus(const QString& reply) {
  const QString r = reply.trimmed();
  if (!hasMarker(r))
    return reply;
  QString rest = r.mid(2);
  for (int i = 0; i < rest.size(); ++i) {
    if (rest.at(i) == QLatin1Char('|') || rest.at(i) == QLatin1Char(';'))
      return rest.left(i);
  }
  return rest;
}

QString maskedPhone(const QString& phone) {
  QString out = phone;
  int keep = 4;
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
  return kind == SqlDialect::Kind::SqlServer ? QStringLiteral("SELECT TOP 0 * FROM SMS")
                                             : QStringLiteral("SELECT * FROM SMS LIMIT 0");
}

}  // namespace sendrules
