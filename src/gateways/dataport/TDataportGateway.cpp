/*
 * Carries out the three Dataport steps the gateway offers: logging in, sending one SMS and asking
 * for the status of one message. Each method makes its own service interface with the default
 * endpoint. Sending and the status query both first call DataPortGetSessionId, so each of them
 * runs a Register request before its own request. A missing response object becomes an ESoapReply.
 */
#include "gateways/dataport/TDataportGateway.h"

#include "gateways/dataport/DataportReport.h"
#include "gateways/dataport/DataportService.h"

QString TDataportGateway::DataPortGetSessionId() const {
  auto service = GetMessageServicesSoap(false, QString(), nullptr);
  dataport::Session session;
  session.AccountNumber.set(m_account.accountNumber);
  session.UserName.set(m_account.userName);
  session.Password.set(m_account.password);
  // Not examined: whatever comes back is the next request's session id.
  return service->Register_(session);
}

QString TDataportGateway::DataPortSendSMS(const QString& Msg, const QString& TelNo) const {
  auto service = GetMessageServicesSoap(false, QString(), nullptr);
  dataport::SendSMSRequest request;
  request.SessionID.set(DataPortGetSessionId());
  // Operator is fixed at Vodafone, GroupID at "0" and Isunicode at No for every send; SendDate and
  // DeleteDate are set to empty text.
  request.Operator.set(dataport::Operators::Vodafone);
  request.GroupID.set(QStringLiteral("0"));
  request.Orginator.set(m_account.sender);
  request.ShortNumber.set(m_account.shortNumber);
  request.Isunicode.set(dataport::Unicode::No);
  request.SendDate.set(QString());
  request.DeleteDate.set(QString());
  dataport::MessageList& list = request.MessageList.make();
  list.GSMList.append().Value.set(TelNo);
  list.ContentList.append().Value.set(Msg);

  const auto reply = service->SendSMS(request);
  if (!reply)
    throw ESoapReply(QStringLiteral("Dataport SendSMS: the reply lacks SendSMSResult - URL:%1")
                         .arg(service->proxy().endpoint()));
  const auto& results = reply->Results.items();
  return results.empty() ? QString() : results.front()->MessageID.value();
}

QString TDataportGateway::DataPortSMSDurum(const QString& MNo) const {
  auto service = GetReportServicesSoap(false, QString(), nullptr);
  dataport::MessageStatusRequest request;
  request.SessionID.set(DataPortGetSessionId());
  request.MessageIDs.append().Value.set(MNo);

  const auto reply = service->GetMessageStatus(request);
  if (!reply)
    throw ESoapReply(
        QStringLiteral("Dataport GetMessageStatus: the reply lacks GetMessageStatusResult - URL:%1")
            .arg(service->proxy().endpoint()));
  // Any Error other than "0", an empty one included, is returned in place of a status. For
  // example, Error "" returns "", so callers get the same type of text for an error as for a
  // status.
  if (reply->Error.value() != QLatin1String("0")) return reply->Error.value();
  const auto& list = reply->MessageStatusList.items();
  if (list.empty())
    throw ESoapReply(QStringLiteral(
        "Dataport GetMessageStatus: the reply reports no error but holds no status for message %1")
                         .arg(MNo));
  return list.front()->Status.value();
}
