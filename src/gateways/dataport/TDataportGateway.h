#pragma once
#include <QString>

#include "gateways/soap/ProviderAccount.h"

// The Dataport operations of the send loop and the status check. No state between calls:
// every send and every status query opens its own session. Errors are not caught here.
class TDataportGateway final {
 public:
  explicit TDataportGateway(const ProviderAccount& account) : m_account(account) {}

  // "Register" with the account number, user name and password; the reply unchanged.
  QString DataPortGetSessionId() const;
  // The first result's MessageID, or empty text when the reply holds no result. A reply
  // without SendSMSResult is an ESoapReply.
  QString DataPortSendSMS(const QString& Msg, const QString& TelNo) const;
  // The first status when Error is "0", else the Error text (empty when absent). A reply
  // without GetMessageStatusResult, or with Error "0" and no status, is an ESoapReply.
  QString DataPortSMSDurum(const QString& MNo) const;

 private:
  ProviderAccount m_account;
};
