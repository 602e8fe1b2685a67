/*
 * Wraps two TTMesaj calls: a send whose "WP:" replies are recorded on the local SMS row, and a
 * status lookup that is passed straight through. Each call opens a fresh Service1Soap at the
 * default address.
 */
#include "gateways/ttmesaj/TTTMesajGateway.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/EException.h"
#include "data/SqlStatement.h"
#include "gateways/ttmesaj/ttmesaj.h"

bool TTTMesajGateway::wpKey(const QString& ID, qint64* key) {
  // The key follows a literal zero: "0" + ID must read as a plain decimal number.
  for (QChar c : ID)
    if (c < u'0' || c > u'9') return false;
  // The digit loop keeps signs and spaces out. toLongLong can still fail when the digits overflow
  // qint64. For example, "42" becomes "042", which gives key 42.
  bool ok = false;
  const qint64 v = QString(QStringLiteral("0") + ID).toLongLong(&ok);
  if (!ok) return false;
  *key = v;
  return true;
}

QString TTTMesajGateway::sendResult(const QString& reply) {
  if (reply.startsWith(QLatin1String("WP:"), Qt::CaseSensitive)) return QString();
  QString out = reply;
  out.remove(QLatin1String("*OK*"), Qt::CaseSensitive);
  return out;
}

QString TTTMesajGateway::TTMesajSendSMS(const QString& Msg, const QString& TelNo,
                                        const QString& ID) const {
  auto service = GetService1Soap(false, QString(), nullptr);
  const QString reply =
      service->sendSingleSMS(m_account.userName, m_account.password, TelNo, Msg,
                             m_account.sender, QStringLiteral("0"), QStringLiteral("0"));
  // The row is only updated for a "WP:" reply with a usable key; the caller gets sendResult's
  // empty text either way.
  if (reply.startsWith(QLatin1String("WP:"), Qt::CaseSensitive)) {
    qint64 key = 0;
    if (wpKey(ID, &key)) {
      sqlstatement::run(m_db, QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"), {reply, key});
    }
  }
  return sendResult(reply);
}

QString TTTMesajGateway::TTMesajSMSDurum(const QString& MNo) const {
  auto service = GetService1Soap(false, QString(), nullptr);
  return service->getSmsDetailFromID(m_account.userName, m_account.password, MNo);
}
