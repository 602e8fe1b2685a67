/*
 * Builds the world each sending test runs in: a temporary program folder with an empty q.db and a
 * settings file that points every provider address at the one local server, then the data module,
 * a LOG table and the sender wired to the fake operator. The other helpers read and write that
 * queue database and pick apart the requests the server recorded, so start must run before any of
 * them.
 */
#include "SendFixture.h"

#include <QDir>
#include <QFileInfo>

#include <QSqlError>
#include <QSqlRecord>
#include <QXmlStreamReader>

#include "gateways/soap/SoapService.h"
#include "platform/AppPaths.h"

QString SendTest::iniPath() const { return AppPaths::executableDir() + "/Ulakhan.Ini"; }

std::string soapOperation(const RecordedRequest& r) {
  // The operation name is looked for in a fixed order: the SOAP 1.1 SOAPAction header, then the
  // action= part of a SOAP 1.2 Content-Type, and only then the request path.
  std::string action = r.header("SOAPAction");
  if (action.empty()) {
    const std::string ct = r.header("Content-Type");
    const auto p = ct.find("action=");
    if (p != std::string::npos)
      action = ct.substr(p + 7);
  }
  if (action.empty())
    return r.path;
  action.erase(std::remove(action.begin(), action.end(), '"'), action.end());
  const auto slash = action.rfind('/');
  return slash == std::string::npos ? action : action.substr(slash + 1);
}

std::optional<QString> xmlText(const std::string& body, const QString& localName) {
  QXmlStreamReader x(QByteArray::fromStdString(body));
  while (!x.atEnd()) {
    // Only the first matching element counts, and it is compared by local name, so a namespace
    // prefix does not stop a match.
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == localName)
      return x.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  return std::nullopt;
}

void SendTest::start(const Setup& s) {
  const QString url = server.baseUrl();
  QString ini;
  // The database file exists, in the program folder in force (a missing one is an error).
  writeTextFile(QFileInfo(iniPath()).dir().filePath("q.db"), QByteArray());
  ini += "[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=q.db\n" + s.extraDb;
  ini += "[SMS]\nSMS Username=otel\nSMS Password=gizli\nUlakhan=OTEL\n";
  ini += "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=" + s.firma + "\n";
  ini += "URL Post SMS Aktif=" + s.urlPost + "\n";
  ini += "FastSMS Yeni Versiyon Aktif=" + s.yeni + "\n";
  ini += "SMS Post URL=" + url + "/post\n";
  ini += "SMS Firma 2 URL Adres=" + url + "/fastsms2/TurkcellFastSms101125C.asmx\n";
  ini += "SMS Account Number=HESAP\nSMS Short Number=KISA\n" + s.extraSms;
  ini += "[Servis Adresleri]\n";
  ini += "smsservice=" + url + "/api_ws/smsservice.asmx\n";
  ini += "TurkcellFastSms101125C=" + url + "/TurkcellFastSms101125C.asmx\n";
  ini += "FastApi=" + url + "/FastApi.asmx\n";
  ini += "MessageServices=" + url + "/MessageServices.asmx\n";
  ini += "ReportServices=" + url + "/ReportServices.asmx\n";
  ini += "Service1=" + url + "/service1.asmx\n";
  writeTextFile(iniPath(), ini.toUtf8());
  // Services are registered only after the settings file is written, because they are given that
  // file's path.
  soap::registerServices(iniPath());

  dm = std::make_unique<TFDM>();
  dm->DataModuleCreate();
  sql("CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), "
      "[USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))");
  sender = std::make_unique<TSender>(*dm, op);
  // With no pause between rows, a batch of several messages runs without waiting.
  sender->setRowPauseMs(0);
}

void SendTest::sql(const QString& text, const QVariantList& binds) {
  execOrFail(dm->DB(), text, binds);
}

int SendTest::addRow(const QString& tel, const QString& msg, int durum) {
  sql("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, ?)", {tel, msg, durum});
  // The new row's ID is taken as the largest ID in the table.
  return count("SELECT MAX(ID) FROM SMS");
}

QVariantMap SendTest::row(int id, const QString& table) {
  QVariantMap m;
  QSqlQuery q(dm->DB());
  q.prepare("SELECT * FROM " + table + " WHERE ID=?");
  q.addBindValue(id);
  if (q.exec() && q.next())
    for (int i = 0; i < q.record().count(); ++i)
      m[q.record().fieldName(i).toUpper()] = q.value(i);
  return m;
}

QList<QStringList> SendTest::logRows() {
  QList<QStringList> out;
  QSqlQuery q(dm->DB());
  q.exec("SELECT TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK FROM LOG ORDER BY rowid");
  while (q.next()) {
    QStringList r;
    for (int i = 0; i < 7; ++i)
      r << q.value(i).toString();
    out << r;
  }
  return out;
}

int SendTest::count(const QString& sqlText) {
  QSqlQuery q(dm->DB());
  // A query that fails or returns no row gives -1, so a count check fails instead of throwing.
  if (!q.exec(sqlText) || !q.next())
    return -1;
  return q.value(0).toInt();
}

void SendTest::figenSoftAcceptsAll() {
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kFigenNs, soapOperation(r), "<SmsInsert_1_NResult><string>1</string></SmsInsert_1_NResult>");
  });
}
