/*
 * Turns the settings into a provider choice, sends one message through the matching gateway and
 * maps its reply onto a queue row's operator id and result. configuredProvider resolves the
 * company setting once and raises when it names no provider. sendMessage then takes that choice
 * together with the account and settings path read from dm. Each send builds its gateway or proxy
 * anew. refused judges the answer afterwards. The status askers instead keep one gateway for a
 * whole status check.
 */
#include "sending/ProviderCalls.h"

#include "data/EException.h"
#include "data/TFDM.h"
#include "gateways/httppost/URLPostSMS.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "gateways/dataport/TDataportGateway.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/ttmesaj/TTTMesajGateway.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/turkcell/TTurkcellGateway.h"
#include "sending/SendRules.h"

namespace providercalls {

// Only the four providers that answer with an id can refuse. A missing or whitespace-only id
// counts as refused: for example, DataPort returning "" leaves operatorId unset, so this returns
// true. Every other provider gets false.
bool refused(sendrules::SendProvider provider, const SendAnswer& answer) {
  using sendrules::SendProvider;
  switch (provider) {
    case SendProvider::FastApi:
    case SendProvider::Turkcell:
    case SendProvider::DataPort:
    case SendProvider::TTMesaj:
      return !answer.operatorId || answer.operatorId->trimmed().isEmpty();
    default:
      return false;
  }
}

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

namespace {
// An empty SettingsPath falls back to the common settings file, so both sends and the provider
// choice read the same ini.
QString settingsOf(const TFDM& dm) {
  return dm.SettingsPath.isEmpty() ? settingsFilePath() : dm.SettingsPath;
}

[[noreturn]] void unknownProvider(const QString& firma) {
  RaiseError(QStringLiteral("Ayarlardaki SMS sağlayıcısı tanınmıyor: \"") + firma +
             QStringLiteral("\" ([SMS] SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)). Geçerli "
                            "değerler: 1, 2, 3, DataPort, TTMesaj. Hiçbir mesaj gönderilmedi "
                            "ve gönderildi olarak işaretlenmedi"));
}
}  // namespace

sendrules::SendProvider configuredProvider(const TFDM& dm) {
  // The FastSMS version setting matters only for "2". Any other company value passes an empty
  // string, so sendProvider decides from Firma and URLPostAktif alone.
  const QString yeniVersiyon = dm.Firma == QLatin1String("2")
                                   ? ReadIniValue(settingsOf(dm), ini::FastSmsYeniVersiyon)
                                   : QString();
  const auto provider = sendrules::sendProvider(dm.Firma, yeniVersiyon, dm.URLPostAktif);
  // None never reaches callers, because unknownProvider does not return.
  if (provider == sendrules::SendProvider::None)
    unknownProvider(dm.Firma);
  return provider;
}

SendAnswer sendMessage(TFDM& dm, sendrules::SendProvider provider, HttpClient& formClient,
                       int formTimeoutMs, const OutgoingMessage& m) {
  using sendrules::SendProvider;
  // The account and ini path are derived per message, so settings changed between rows take effect
  // on the next row.
  const ProviderAccount account = accountOf(dm);
  const QString ini = settingsOf(dm);
  SendAnswer a;
  switch (provider) {
    case SendProvider::FigenSoft:
      figenSoftSend(account, m.phone, m.text, Clock::now());
      break;
    case SendProvider::FastApi: {
      const QString reply = fastApiSend(account, m.phone, m.text, m.msgSpecialId);
      // The id is parsed out of the reply, while the raw reply is stored as the result whatever it
      // says.
      a.operatorId = sendrules::fastApiSendId(reply);
      a.sonuc = reply;
      break;
    }
    case SendProvider::Turkcell: {
      const auto r = turkcellSend(account, ini, m.phone, m.text, m.msgSpecialId);
      // MsgIdList is copied even when empty, so the column is written as an empty string; refused
      // still treats that blank id as a refusal.
      a.operatorId = r.msgIdList;
      a.sonuc = r.result;
      break;
    }
    case SendProvider::HttpPostForm:
      // The template is read on every row of this provider, in both forms.
      ReadIniValue(ini, ini::MesajSablon);
      a.sonuc = httppost::URLPostSMS(
          formClient, ReadIniValue(ini, ini::PostUrl),
          httppost::formFields(dm.UserName, dm.Password, m.text, m.phone, dm.Sender),
          formTimeoutMs);
      break;
    case SendProvider::HttpPostXml: {
      const QString tmpl = ReadIniValue(ini, ini::MesajSablon);
      // Only the exact value "1" turns Turkish-character clearing on; empty or any other text
      // leaves it off.
      const bool clearTr = ReadIniValue(ini, ini::TrKarakterOlmasin) == QLatin1String("1");
      const QString url = ReadIniValue(ini, ini::PostUrl);
      a.sonuc = httppost::XmlTemplatePost(url, tmpl, dm.UserName, dm.Password, dm.Sender,
                                          m.phone, m.text, clearTr);
      break;
    }
    case SendProvider::DataPort: {
      // An empty id leaves operatorId unset, so the column stays untouched and refused reports a
      // refusal. DataPort and TTMesaj never set a result text.
      const QString id = dataPortSend(account, m.text, m.phone);
      if (!id.isEmpty())
        a.operatorId = id;
      break;
    }
    case SendProvider::TTMesaj: {
      const QString id = ttMesajSend(dm, m.text, m.phone, m.rowId);
      if (!id.isEmpty())
        a.operatorId = id;
      break;
    }
    case SendProvider::None:
      // Raises with the configured value; being noreturn, it keeps this case from falling through
      // to the empty answer.
      unknownProvider(dm.Firma);
  }
  return a;
}

QString dataPortSend(const ProviderAccount& a, const QString& msg, const QString& phone) {
  return TDataportGateway(a).DataPortSendSMS(msg, phone);
}

// Takes dm rather than an account because the TTMesaj gateway also needs dm's database connection.
QString ttMesajSend(TFDM& dm, const QString& msg, const QString& phone, const QString& id) {
  return TTTMesajGateway(accountOf(dm), dm.DB()).TTMesajSendSMS(msg, phone, id);
}

namespace {

class FastApiAsker final : public StatusAsker {
 public:
  // The SOAP proxy is made once here, so every ask in one status check reuses it. Each reply is
  // turned into a status by fastApiStatus before it is returned.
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
  // The report object lives as long as the asker, so repeated asks share it.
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
  // The database handle is passed to the gateway along with the account, which the send path also
  // does.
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
// Takes dm for the same reason as ttMesajSend: the account and the database connection both come
// from it.
std::unique_ptr<StatusAsker> ttMesajStatusAsker(TFDM& dm) {
  return std::make_unique<TTMesajAsker>(accountOf(dm), dm.DB());
}

}  // namespace providercalls
