#include "gateways/turkcell/TTurkcellGateway.h"

#include "gateways/turkcell/TurkcellFastSms101125C.h"
#include "settings/Settings.h"

QString TTurkcellGateway::sendAddress() const {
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
  return {response->MsgIdList.value(), response->SendSmsTRResult.value()};
}

QString TTurkcellGateway::GetSmsReport(const QString& msgId) const {
  auto service = GetTurkcellFastSms101125CSoap(false, QString(), nullptr);
  turkcell::GetSmsReport request;
  request.UserName.set(m_account.userName);
  request.Password.set(m_account.password);
  request.Sender.set(m_account.sender);
  request.MsgIdList.set(msgId);
  return service->GetSmsReport(request)->GetSmsReportResult.value();
}
