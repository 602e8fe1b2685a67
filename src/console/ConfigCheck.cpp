#include "console/ConfigCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>
#include <climits>

#include "data/EException.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "gateways/soap/ProviderAccount.h"
#include "gateways/soap/SoapService.h"
#include "gateways/turkcell/TTurkcellGateway.h"
#include "platform/HttpClient.h"
#include "sending/ProviderCalls.h"

using sendrules::SendProvider;
using sendrules::StatusProvider;

namespace console {

namespace {

QString quoted(const QString& text) { return u'"' + text + u'"'; }

CheckLine ok(const QString& subject, const QString& detail) {
  return {Verdict::Ok, subject, detail, QString()};
}
CheckLine warn(const QString& subject, const QString& detail, const QString& setting = QString()) {
  return {Verdict::Warn, subject, detail, setting};
}
CheckLine fail(const QString& subject, const QString& detail, const QString& setting = QString()) {
  return {Verdict::Fail, subject, detail, setting};
}

// The columns of a table or view, read by a query that returns no rows. Empty with error set
// when the table cannot be read.
QSqlRecord columnsOf(const QSqlDatabase& db, const QString& table, QString* error) {
  QSqlRecord record;
  try {
    const sqlstatement::Result r =
        sqlstatement::run(db, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
    for (const QString& name : r.names)
      record.append(QSqlField(name));
  } catch (const std::exception& e) {
    *error = exceptionText(e);
  }
  return record;
}

bool hasColumn(const QSqlRecord& record, const QString& name) {
  for (int i = 0; i < record.count(); ++i)
    if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The fixed columns the send pass writes the provider's answer into.
QStringList answerColumns(SendProvider p) {
  switch (p) {
    case SendProvider::FastApi:
    case SendProvider::Turkcell:
      return {QStringLiteral("OPERATORSMSID"), QStringLiteral("SONUC")};
    case SendProvider::HttpPostForm:
    case SendProvider::HttpPostXml:
      return {QStringLiteral("SONUC")};
    case SendProvider::DataPort:
    case SendProvider::TTMesaj:
      return {QStringLiteral("OPERATORSMSID")};
    case SendProvider::FigenSoft:
    case SendProvider::None:
      break;
  }
  return {};
}

struct Endpoint {
  QString role;
  QString url;
  QString setting;
};

Endpoint soapEndpoint(const QString& role, const QString& serviceName) {
  return {role, soap::service(serviceName).defaultEndpoint,
          QStringLiteral("[%1] %2").arg(QString::fromUtf8(ini::ServiceAddressSection), serviceName)};
}

QList<Endpoint> providerEndpoints(const TFDM& dm, SendProvider p) {
  const QString send = QStringLiteral("gönderim");
  const QString status = QStringLiteral("durum sorgusu");
  const bool asksStatus = sendrules::statusProvider(dm.Firma) != StatusProvider::None;
  QList<Endpoint> out;
  switch (p) {
    case SendProvider::FigenSoft:
      out << soapEndpoint(send, QStringLiteral("smsservice"));
      break;
    case SendProvider::FastApi:
      out << soapEndpoint(send, QStringLiteral("FastApi"));
      break;
    case SendProvider::Turkcell: {
      const bool wsdl = ReadIniValue(dm.SettingsPath, ini::Firma2WsdlKullan) == QLatin1String("1");
      out << Endpoint{send, TTurkcellGateway(providercalls::accountOf(dm), dm.SettingsPath).sendAddress(),
                      settingName(wsdl ? ini::Firma2WsdlAdres : ini::Firma2UrlAdres)};
      out << soapEndpoint(status, QStringLiteral("TurkcellFastSms101125C"));
      break;
    }
    case SendProvider::HttpPostForm:
    case SendProvider::HttpPostXml:
      out << Endpoint{send, ReadIniValue(dm.SettingsPath, ini::PostUrl), settingName(ini::PostUrl)};
      break;
    case SendProvider::DataPort:
      out << soapEndpoint(send, QStringLiteral("MessageServices"));
      if (asksStatus)
        out << soapEndpoint(status, QStringLiteral("ReportServices"));
      break;
    case SendProvider::TTMesaj:
      out << soapEndpoint(send, QStringLiteral("Service1"));
      break;
    case SendProvider::None:
      break;
  }
  return out;
}

CheckLine probe(const Endpoint& e, int timeoutMs) {
  const QString subject = QStringLiteral("Sağlayıcı adresi (%1)").arg(e.role);
  const QUrl url(e.url, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (e.url.trimmed().isEmpty())
    return fail(subject, QStringLiteral("adres boş"), e.setting);
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return fail(subject, quoted(e.url) + QStringLiteral(" bir http(s) adresi değil"), e.setting);
  if (url.host().toLower().endsWith(QLatin1String(".invalid")))
    return fail(subject,
                e.url + QStringLiteral(" yer tutucu bir adres; sağlayıcının gerçek adresini yazın"),
                e.setting);
  try {
    HttpClient client;
    client.setConnectTimeoutMs(timeoutMs);
    client.setReadTimeoutMs(timeoutMs);
    client.connectOnly(e.url);
  } catch (const HttpError& err) {
    return fail(subject, e.url + QStringLiteral(": ") + err.text(), e.setting);
  }
  return ok(subject, e.url + (scheme == QLatin1String("https")
                                  ? QStringLiteral(": bağlantı ve TLS el sıkışması tamam")
                                  : QStringLiteral(": bağlantı kuruldu")));
}

using Put = std::function<void(const CheckLine&)>;

// Every pass runs the automatic jobs first: without their table nothing is ever sent.
void checkJobsTable(const QSqlDatabase& db, const Put& put) {
  const QString subject = QStringLiteral("Görev tablosu");
  QString error;
  if (columnsOf(db, QStringLiteral("DTSMSJOBS"), &error).isEmpty())
    put(fail(subject,
             QStringLiteral("\"DTSMSJOBS\" okunamadı (%1); her tarama bu yüzden durur. "
                            "Değer 0 yapılırsa program bir sonraki açılışta tablolarını oluşturur")
                 .arg(error),
             settingName(ini::TablolarYaratildi)));
  else
    put(ok(subject, QStringLiteral("\"DTSMSJOBS\"")));
}

void checkQueueTable(const QSqlDatabase& db, const TFDM& dm, SendProvider provider, const Put& put) {
  QString error;
  const QSqlRecord columns = columnsOf(db, dm.SMSTable, &error);
  if (columns.isEmpty()) {
    put(fail(QStringLiteral("Kuyruk tablosu"), quoted(dm.SMSTable) + QStringLiteral(" okunamadı: ") + error,
             settingName(ini::SmsTableName)));
    return;
  }
  put(ok(QStringLiteral("Kuyruk tablosu"), quoted(dm.SMSTable)));

  const QString subject = QStringLiteral("Kuyruk sütunu");
  struct Named {
    const IniKey& key;
    const QString& value;
    const char* role;
  };
  const Named named[] = {{ini::DurumField, dm.DurumField, "gönderildi bayrağı"},
                         {ini::TelField, dm.TelField, "telefon"},
                         {ini::MesajField, dm.MesajField, "mesaj"},
                         {ini::KeyField, dm.KeyField, "anahtar"}};
  QStringList found;
  for (const Named& n : named) {
    const QString role = QString::fromUtf8(n.role);
    if (n.value.isEmpty())
      put(fail(subject, role + QStringLiteral(" sütununun adı boş"), settingName(n.key)));
    else if (!hasColumn(columns, n.value))
      put(fail(subject,
               QStringLiteral("%1 sütunu %2, %3 tablosunda yok").arg(role, quoted(n.value), quoted(dm.SMSTable)),
               settingName(n.key)));
    else
      found << n.value;
  }
  // The sent date is written only when rows are marked in the queue table itself.
  if (!dm.TarihField.isEmpty()) {
    const QString text =
        QStringLiteral("tarih sütunu %1, %2 tablosunda yok").arg(quoted(dm.TarihField), quoted(dm.SMSTable));
    if (hasColumn(columns, dm.TarihField))
      found << dm.TarihField;
    else if (dm.UpdateTable.isEmpty())
      put(fail(subject, text, settingName(ini::TarihField)));
    else
      put(warn(subject, text + QStringLiteral(" (yalnız --status kullanır)"), settingName(ini::TarihField)));
  }
  for (const QString& fixed : answerColumns(provider)) {
    if (hasColumn(columns, fixed))
      found << fixed;
    else
      put(fail(subject, QStringLiteral("%1 sütunu %2 tablosunda yok; sağlayıcının yanıtı buraya yazılır")
                            .arg(quoted(fixed), quoted(dm.SMSTable))));
  }
  if (!found.isEmpty())
    put(ok(subject, found.join(QStringLiteral(", "))));
}

void checkUpdateTable(const QSqlDatabase& db, const TFDM& dm, const Put& put) {
  const QString subject = QStringLiteral("Güncelleme tablosu");
  if (dm.UpdateTable.isEmpty()) {
    put(ok(subject, QStringLiteral("boş: satırlar kuyruk tablosunda işaretlenir, LOG yazılmaz")));
    return;
  }
  QString error;
  if (dm.UpdateTable.compare(dm.SMSTable, Qt::CaseInsensitive) == 0) {
    // Its columns are the queue's, checked already.
    put(ok(subject, quoted(dm.UpdateTable) + QStringLiteral(", kuyruk tablosunun kendisi")));
  } else {
    const QSqlRecord columns = columnsOf(db, dm.UpdateTable, &error);
    QStringList missing;
    for (const QString& c : {dm.DurumField, dm.KeyField})
      if (!c.isEmpty() && !hasColumn(columns, c))
        missing << quoted(c);
    if (columns.isEmpty())
      put(fail(subject, quoted(dm.UpdateTable) + QStringLiteral(" okunamadı: ") + error,
               settingName(ini::UpdateTableName)));
    else if (!missing.isEmpty())
      put(fail(subject,
               QStringLiteral("%1 tablosunda %2 sütunu yok").arg(quoted(dm.UpdateTable), missing.join(", ")),
               settingName(ini::UpdateTableName)));
    else
      put(ok(subject, QStringLiteral("%1 (%2, %3)").arg(quoted(dm.UpdateTable), dm.DurumField, dm.KeyField)));
  }
  // The hotel's own table: a LOG row follows every row marked through the update table.
  if (columnsOf(db, QStringLiteral("LOG"), &error).isEmpty())
    put(warn(QStringLiteral("LOG tablosu"),
             QStringLiteral("okunamadı (%1); gönderilen her satır için bir hata yazılır").arg(error)));
  else
    put(ok(QStringLiteral("LOG tablosu"), QStringLiteral("\"LOG\"")));
}

// The delivery status check reads and writes table SMS by fixed names.
void checkStatusTable(const QSqlDatabase& db, const TFDM& dm, const Put& put) {
  if (sendrules::statusProvider(dm.Firma) == StatusProvider::None)
    return;
  const QString subject = QStringLiteral("Durum sorgusu");
  QString error;
  const QSqlRecord sms = columnsOf(db, QStringLiteral("SMS"), &error);
  QStringList missing;
  for (const char* c : {"ID", "GTARIH", "OPERATORSMSID", "OPERATORSMSRESULT"})
    if (!hasColumn(sms, QString::fromLatin1(c)))
      missing << QString::fromLatin1(c);
  if (sms.isEmpty())
    put(warn(subject, QStringLiteral("\"SMS\" tablosu okunamadı (%1); teslim durumları alınamaz").arg(error)));
  else if (!missing.isEmpty())
    put(warn(subject, QStringLiteral("\"SMS\" tablosunda %1 yok; teslim durumları alınamaz")
                          .arg(missing.join(QStringLiteral(", ")))));
  else
    put(ok(subject, QStringLiteral("\"SMS\" tablosu")));
}

void databaseChecks(TFDM& dm, SendProvider provider, const Put& put) {
  QSqlDatabase db;
  try {
    db = dm.DB();
  } catch (const std::exception& e) {
    put(fail(QStringLiteral("Veritabanı"), exceptionText(e), settingName(ini::ConnectionStr)));
    return;
  }
  put(ok(QStringLiteral("Veritabanı"), db.driverName() == QLatin1String("QSQLITE")
                                           ? QStringLiteral("SQLite, ") + QDir::toNativeSeparators(db.databaseName())
                                           : QStringLiteral("ODBC (SQL Server) bağlantısı açıldı")));
  checkJobsTable(db, put);
  checkQueueTable(db, dm, provider, put);
  checkUpdateTable(db, dm, put);
  checkStatusTable(db, dm, put);
}

}  // namespace

QString settingName(const IniKey& key) {
  return u'[' + key.sectionName() + QStringLiteral("] ") + key.keyName();
}

QString checkLineText(const CheckLine& line) {
  const char* tag = line.verdict == Verdict::Ok ? "OK    " : line.verdict == Verdict::Warn ? "WARN  " : "FAIL  ";
  QString text = QLatin1String(tag) + line.subject + QStringLiteral(": ") + line.detail;
  if (line.verdict != Verdict::Ok && !line.setting.isEmpty())
    text += QStringLiteral("  → ayar: ") + line.setting;
  return text;
}

QString providerLabel(SendProvider provider) {
  switch (provider) {
    case SendProvider::FigenSoft: return QStringLiteral("FigenSoft");
    case SendProvider::FastApi: return QStringLiteral("FastApi");
    case SendProvider::Turkcell: return QStringLiteral("Turkcell Fast SMS");
    case SendProvider::HttpPostForm: return QStringLiteral("HTTP POST (form alanları)");
    case SendProvider::HttpPostXml: return QStringLiteral("HTTP POST (XML şablonu)");
    case SendProvider::DataPort: return QStringLiteral("Dataport");
    case SendProvider::TTMesaj: return QStringLiteral("TTMesaj");
    case SendProvider::None: break;
  }
  return QStringLiteral("yok");
}

SendProvider providerOrNone(const TFDM& dm) {
  try {
    return providercalls::configuredProvider(dm);
  } catch (const EException&) {
    return SendProvider::None;
  }
}

bool SettingsReview::failed() const {
  for (const CheckLine& l : lines)
    if (l.verdict == Verdict::Fail)
      return true;
  return false;
}

SettingsReview reviewSettings(const TFDM& dm) {
  SettingsReview r;
  const QString& f = dm.SettingsPath;
  const QString account = QStringLiteral("Sağlayıcı hesabı");
  if (dm.UserName.isEmpty())
    r.lines << fail(account, QStringLiteral("kullanıcı adı boş"), settingName(ini::Username));
  if (dm.Password.isEmpty())
    r.lines << fail(account, QStringLiteral("parola boş"), settingName(ini::Password));
  if (!dm.UserName.isEmpty() && !dm.Password.isEmpty())
    r.lines << ok(account, QStringLiteral("kullanıcı ") + quoted(dm.UserName) + QStringLiteral(", parola girilmiş"));

  const QString subject = QStringLiteral("Sağlayıcı");
  r.provider = providerOrNone(dm);
  if (r.provider == SendProvider::None) {
    r.lines << fail(subject,
                    quoted(dm.Firma) + QStringLiteral(" hiçbir sağlayıcıya karşılık gelmiyor "
                                                      "(geçerli değerler: 1, 2, 3, DataPort, TTMesaj)"),
                    settingName(ini::Firma));
  } else {
    r.lines << ok(subject, dm.Firma + QStringLiteral(" → ") + providerLabel(r.provider));
  }
  if (r.provider == SendProvider::DataPort && dm.AccountNumber.isEmpty())
    r.lines << warn(subject, QStringLiteral("Dataport hesap numarası boş"), settingName(ini::AccountNumber));
  if (r.provider == SendProvider::HttpPostXml) {
    const QString tmpl = ReadIniValue(f, ini::MesajSablon);
    for (const char* placeholder : {"[TEL]", "[MSG]"})
      if (!tmpl.contains(QLatin1String(placeholder)))
        r.lines << warn(subject, QStringLiteral("şablonda %1 yok").arg(QLatin1String(placeholder)),
                        settingName(ini::MesajSablon));
  }

  const QString interval = QStringLiteral("Tarama aralığı");
  const QString text = ReadIniValue(f, ini::KontrolAraligi);
  bool isNumber = false;
  const int seconds = text.toInt(&isNumber);
  if (!isNumber || seconds < 0 || seconds > INT_MAX / 1000) {
    r.lines << fail(interval, quoted(text) + QStringLiteral(" geçerli bir saniye sayısı değil"),
                    settingName(ini::KontrolAraligi));
  } else {
    r.intervalSeconds = seconds;
    if (seconds == 0)
      r.lines << warn(interval, QStringLiteral("0: tarama yapılmaz"), settingName(ini::KontrolAraligi));
    else
      r.lines << ok(interval, QString::number(seconds) + QStringLiteral(" sn"));
  }
  return r;
}

int runChecks(const std::function<void(const CheckLine&)>& report, int connectTimeoutMs) {
  int failures = 0;
  auto put = [&](const CheckLine& line) {
    if (line.verdict == Verdict::Fail)
      ++failures;
    report(line);
  };
  const QString file = settingsFilePath();
  const QString fileSubject = QStringLiteral("Ayarlar dosyası");
  if (!QFileInfo(file).isFile()) {
    put(fail(fileSubject, QDir::toNativeSeparators(file) +
                              QStringLiteral(" yok; program bir kez açılınca varsayılanlarla yazılır")));
    return failures;
  }
  put(ok(fileSubject, QDir::toNativeSeparators(file)));

  soap::registerServices(file);
  TFDM dm;
  dm.readHeldSettings();
  const SettingsReview review = reviewSettings(dm);
  for (const CheckLine& line : review.lines)
    put(line);
  databaseChecks(dm, review.provider, put);
  for (const Endpoint& e : providerEndpoints(dm, review.provider))
    put(probe(e, connectTimeoutMs));
  return failures;
}

}  // namespace console
