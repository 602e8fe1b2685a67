#include "sending/ProviderCalls.h"

#include "data/EException.h"
#include "data/TFDM.h"
#include "gateways/dataport/TDataportGateway.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/ttmesaj/TTTMesajGateway.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/turkcell/TTurkcellGateway.h"
#include "sending/SendRules.h"

namespace providercalls {

ProviderAccount accountOf(const TFDM& dm) {
  return {dm.UserName, dm.Password, dm.Sender, dm.AccountNumber, dm.ShortNumber};
}

void figenSoftSend(const ProviderAccount& a, const QString& phone, const QString& msg,
                   const QDateTime& now) {
  auto proxy = GetsmsserviceSoap(false, QString(), nullptr);
  proxy->SmsInsert_1_N(a.userName, a.password, now, now.addSecs(4 * 3600), ArrayOfString{phone},
                       msg);
}

QString fastApiSend(const ProviderAccount& a, const QString& phone, const QString& msg,
                    const QString& msgSpecialId) {
  auto proxy = GetFastApiSoap(false, QString(), nullptr);
  return proxy->SendSms(a.userName, a.password, a.sender, phone, msg, msgSpecialId, true,
                        QString(), 1, QString());
}

TurkcellAnswer turkcellSend(const ProviderAccount& a, const QString& settingsFile,
                            const QString& phone, const QString& msg,
                            const QString& msgSpecialId) {
  const TurkcellSendResult r = TTurkcellGateway(a, settingsFile).SendSmsTR(phone, msg, msgSpecialId);
  return {r.result, r.msgIdList};
}

QString dataPortSend(const ProviderAccount& a, const QString& msg, const QString& phone) {
  return TDataportGateway(a).DataPortSendSMS(msg, phone);
}

QString ttMesajSend(TFDM& dm, const QString& msg, const QString& phone, const QString& id) {
  return TTTMesajGateway(accountOf(dm), dm.DB()).TTMesajSendSMS(msg, phone, id);
}

namespace {

class FastApiAsker final : public StatusAsker {
 public:
  explicit FastApiAsker(const ProviderAccount& a) : m_account(a), m_proxy(GetFastApiSoap(false, QString(), nullptr)) {}
  QString ask(const QString& id) override {
    return sendrules::fastApiStatus(
        m_proxy->GetStatus(m_account.userName, m_account.password, id, 1, QString()));
  }

 private:
  ProviderAccount m_account;
  std::unique_ptr<FastApiSoap> m_proxy;
};

class TurkcellAsker final : public StatusAsker {
 public:
  explicit TurkcellAsker(const ProviderAccount& a) : m_report(a) {}
  QString ask(const QString& id) override { return m_report.GetSmsReport(id); }

 private:
  TTurkcellReport m_report;
};

class DataportAsker final : public StatusAsker {
 public:
  explicit DataportAsker(const ProviderAccount& a) : m_gateway(a) {}
  QString ask(const QString& id) override { return m_gateway.DataPortSMSDurum(id); }

 private:
  TDataportGateway m_gateway;
};

class TTMesajAsker final : public StatusAsker {
 public:
  TTMesajAsker(const ProviderAccount& a, QSqlDatabase db) : m_gateway(a, db) {}
  QString ask(const QString& id) override { return m_gateway.TTMesajSMSDurum(id); }

 private:
  TTTMesajGateway m_gateway;
};

}  // namespace

std::unique_ptr<StatusAsker> fastApiStatusAsker(const ProviderAccount& a) {
  return std::make_unique<FastApiAsker>(a);
}
std::unique_ptr<StatusAsker> turkcellStatusAsker(const ProviderAccount& a) {
  return std::make_unique<TurkcellAsker>(a);
}
std::unique_ptr<StatusAsker> dataPortStatusAsker(const ProviderAccount& a) {
  return std::make_unique<DataportAsker>(a);
}
std::unique_ptr<StatusAsker> ttMesajStatusAsker(TFDM& dm) {
  return std::make_unique<TTMesajAsker>(accountOf(dm), dm.DB());
}

}  // namespace providercalls
