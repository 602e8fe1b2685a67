#pragma once
#include <QSqlDatabase>
#include <QString>

#include "gateways/soap/ProviderAccount.h"

// The TTMesaj operations of the send loop and the status check. No state between calls.
// Errors are not caught here.
class TTTMesajGateway final {
 public:
  // db: the program's connection, used for the "WP:" status update only.
  TTTMesajGateway(const ProviderAccount& account, QSqlDatabase db)
      : m_account(account), m_db(db) {}

  // sendSingleSMS with sd and ed "0". A reply beginning with "WP:" (case counts) is stored in
  // OPERATORSMSRESULT of the SMS row addressed by ID and gives empty text; any other reply
  // comes back with every "*OK*" removed. A failing update raises EDatabaseError.
  QString TTMesajSendSMS(const QString& Msg, const QString& TelNo, const QString& ID) const;
  // getSmsDetailFromID; the reply unchanged.
  QString TTMesajSMSDurum(const QString& MNo) const;

  // The key of the "WP:" update: "0" followed by ID read as a decimal number (an empty ID is
  // key 0). False when ID is not all digits: such a key addresses no row, nothing is updated.
  static bool wpKey(const QString& ID, qint64* key);
  // The send result for a reply: empty for "WP:" replies, else the reply without "*OK*".
  static QString sendResult(const QString& reply);

 private:
  ProviderAccount m_account;
  QSqlDatabase m_db;
};
