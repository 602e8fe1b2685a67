/*
 * Sends Turkcell SMS and fetches delivery reports through the TurkcellFastSms101125CSoap
 * interface, filling each request from the provider account. A send goes to an address read from
 * settings on every call. Reports go through TTurkcellReport, which opens its service at the
 * default address.
 */
#include "gateways/turkcell/TTurkcellGateway.h"

#include "settings/Settings.h"

QString TTurkcellGateway::sendAddress() const {
  // Only a Firma2WsdlKullan value of exactly "1" picks the WSDL address. Either address is passed
  // with useWSDL false.
  return ReadIniValue(m_settingsFile, ini::Firma2WsdlKullan) == QLatin1String("1")
             ? ReadIniValue(m_settingsFile, ini::Firma2WsdlAdres)
             : ReadIniValue(m_settingsFile, ini::Firma2UrlAdres);
}

TurkcellSendResult TTurkcellGateway::SendSmsTR(const QString& phone, const QString& message,
                                               const QString& msgSpecialId) const {
  auto service = GetTurkcellFastSms101125CSoap(false, sendAddress(), nullptr);
  turkcell::SendSmsTR request;
  request.UserName.set(m_account.userName);
  request.Password.set(m_account.password);
  request.Sender.set(m_account.sender);
  request.Phone.set(phone);
  request.MessageContent.set(message);
  request.MsgSpecialId.set(msgSpecialId);
  const auto response = service->SendSmsTR(request);
  // Builds the result from MsgIdList and then SendSmsTRResult.
  return {response->MsgIdList.value(), response->SendSmsTRResult.value()};
}

TTurkcellReport::TTurkcellReport(const ProviderAccount& account)
    : m_service(GetTurkcellFastSms101125CSoap(false, QString(), nullptr)) {
  m_request.UserName.set(account.userName);
  m_request.Password.set(account.password);
  m_request.Sender.set(account.sender);
}

QString TTurkcellReport::GetSmsReport(const QString& msgId) {
  // Only MsgIdList changes between calls; the credentials were set once in the constructor.
  m_request.MsgIdList.set(msgId);
  return m_service->GetSmsReport(m_request)->GetSmsReportResult.value();
}

QString TTurkcellGateway::GetSmsReport(const QString& msgId) const {
  // A new TTurkcellReport, and so a new service, is built for every lookup.
  return TTurkcellReport(m_account).GetSmsReport(msgId);
}
