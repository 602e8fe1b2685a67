#pragma once
#include <QString>
#include <memory>

#include "gateways/soap/ProviderAccount.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"

// What a Turkcell Fast SMS send gives back: the operator's message id (MsgIdList, empty when
// the reply lacks it) and the result text (SendSmsTRResult).
struct TurkcellSendResult {
  QString msgIdList;
  QString result;
};

// GetSmsReport at the built-in endpoint over one proxy and one request, reused for every id
// asked, so a status check of many rows builds them once.
class TTurkcellReport final {
 public:
  explicit TTurkcellReport(const ProviderAccount& account);
  // The GetSmsReportResult text for msgId.
  QString GetSmsReport(const QString& msgId);

 private:
  std::unique_ptr<TurkcellFastSms101125CSoap> m_service;
  turkcell::GetSmsReport m_request;
};

// The two Turkcell Fast SMS calls the program makes. Short-lived; a new proxy per call.
class TTurkcellGateway final {
 public:
  TTurkcellGateway(const ProviderAccount& account, const QString& settingsFile)
      : m_account(account), m_settingsFile(settingsFile) {}

  // The send address from the settings: "SMS Firma 2 WSDL Adres" when "SMS Firma 2 WSDL
  // Kullan" is "1", else "SMS Firma 2 URL Adres"; used directly as the endpoint.
  QString sendAddress() const;
  // SendSmsTR with UserName, Password, Sender, Phone, MessageContent, MsgSpecialId all set.
  TurkcellSendResult SendSmsTR(const QString& phone, const QString& message,
                               const QString& msgSpecialId) const;
  // GetSmsReport at the built-in endpoint; the GetSmsReportResult text.
  QString GetSmsReport(const QString& msgId) const;

 private:
  ProviderAccount m_account;
  QString m_settingsFile;
};
