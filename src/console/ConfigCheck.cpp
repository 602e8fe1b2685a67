/*
 * Checks a sending service's settings, database and provider addresses, and reports each finding
 * as a CheckLine with an OK, WARN or FAIL verdict, a subject, a detail and, for problems, the
 * setting to change. runChecks is the entry point. It confirms the settings file exists and opens
 * everything look-only. reviewSettings then judges the account, provider, addresses, interval,
 * pause, priority kinds and history without touching the database. reviewDatabase then checks
 * tables, columns, write access, views and the outbox journal, and each well-formed provider
 * address is finally probed over the network. Every line flows through a Put callback, and
 * wrappers around it count the FAIL lines.
 */
#include "console/ConfigCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>
#include <climits>
#include <optional>

#include "data/EException.h"
#include "data/SqlDialect.h"
#include "data/SqlError.h"
#include "data/SqlStatement.h"
#include "data/TFDM.h"
#include "gateways/soap/ProviderAccount.h"
#include "gateways/soap/SoapService.h"
#include "gateways/turkcell/TTurkcellGateway.h"
#include "platform/HttpClient.h"
#include "sending/Outbox.h"
#include "sending/SendHistory.h"
#include "sending/ProviderCalls.h"
#include "sending/WriteCheck.h"

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <unistd.h>
#endif

using sendrules::SendProvider;
using sendrules::StatusProvider;

namespace console {

namespace {

// Quoting keeps names with leading or trailing spaces visible in the messages.
QString quoted(const QString& text) { return u'"' + text + u'"'; }

// An OK line carries no setting, so checkLineText never appends a setting hint to it.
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
  // The record is built from column names only, so its fields carry no type. An empty record is
  // the failure signal that callers test.
  QSqlRecord record;
  try {
    // The condition WHERE 1=0 makes the statement return its column names with no rows, so reading
    // even a large table costs nothing.
    const sqlstatement::Result r =
        sqlstatement::run(db, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
    for (const QString& name : r.names)
      record.append(QSqlField(name));
  } catch (const std::exception& e) {
    *error = exceptionText(e);
  }
  // On an exception the record stays empty and error holds the text. Callers test isEmpty() rather
  // than the error string.
  return record;
}

// The comparison ignores case, so a configured "telno" matches a column the driver reports as
// "TELNO".
bool hasColumn(const QSqlRecord& record, const QString& name) {
  for (int i = 0; i < record.count(); ++i)
    if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The fixed columns the send pass writes the provider's answer into.
QStringList answerColumns(SendProvider p) {
  // Each provider case lists the columns that must exist in the queue table. For example, both
  // HTTP POST kinds need only SONUC. The cases that break fall through to an empty list, so no
  // fixed column is checked for them.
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

using Endpoint = ProviderAddress;

// The address is the registered service's default endpoint. The setting label pairs the service
// address section with the service name, so a problem points there.
Endpoint soapEndpoint(const QString& role, const QString& serviceName) {
  return {role, soap::service(serviceName).defaultEndpoint,
          QStringLiteral("[%1] %2").arg(QString::fromUtf8(ini::ServiceAddressSection), serviceName)};
}

QList<Endpoint> providerEndpoints(const TFDM& dm, SendProvider p) {
  const QString send = QStringLiteral("gönderim");
  const QString status = QStringLiteral("durum sorgusu");
  // Only one provider case consults asksStatus. The other case with a status address adds it
  // unconditionally.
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
      // Which setting the send line points to depends on whether the WSDL flag reads exactly "1".
      // The address itself comes from the gateway, built from the account and settings path.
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

// The role is part of the subject, so a provider's send and status addresses give separate lines.
QString addressSubject(const Endpoint& e) { return QStringLiteral("Sağlayıcı adresi (%1)").arg(e.role); }

// What the address itself tells, without a connection: a failure, or nothing.
std::optional<CheckLine> addressShape(const Endpoint& e) {
  const QString subject = addressSubject(e);
  const QUrl url(e.url, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Blank is tested first, so an empty setting gets its own message instead of the generic "not an
  // http(s) address".
  if (e.url.trimmed().isEmpty())
    return fail(subject, QStringLiteral("adres boş"), e.setting);
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return fail(subject, quoted(e.url) + QStringLiteral(" bir http(s) adresi değil"), e.setting);
  if (url.host().toLower().endsWith(QLatin1String(".invalid")))
    return fail(subject,
                e.url + QStringLiteral(" yer tutucu bir adres; sağlayıcının gerçek adresini yazın"),
                e.setting);
  // No line means the address is well formed; reviewSettings then keeps it for probe.
  return std::nullopt;
}

// Only a connection is opened, with no request sent. The same timeout bounds both connecting and
// reading. Any HttpError becomes a FAIL line carrying the client's text. The OK wording differs
// for https because the TLS handshake is part of the connection.
CheckLine probe(const Endpoint& e, int timeoutMs) {
  const bool https = QUrl(e.url).scheme().toLower() == QLatin1String("https");
  try {
    HttpClient client;
    client.setConnectTimeoutMs(timeoutMs);
    client.setReadTimeoutMs(timeoutMs);
    client.connectOnly(e.url);
  } catch (const HttpError& err) {
    return fail(addressSubject(e), e.url + QStringLiteral(": ") + err.text(), e.setting);
  }
  return ok(addressSubject(e), e.url + (https ? QStringLiteral(": bağlantı ve TLS el sıkışması tamam")
                                              : QStringLiteral(": bağlantı kuruldu")));
}

// Whether this process may write path (a folder: create and remove files in it). The
// system's own answer for this user, read-only file systems included.
bool writableByMe(const QString& path, bool folder) {
#ifdef Q_OS_WIN
  // On Windows the folder flag is ignored and the answer comes from QFileInfo.
  Q_UNUSED(folder);
  return QFileInfo(path).isWritable();
#else
  // On POSIX, access() asks the system about this process's user. A folder needs write and search
  // permission to create and remove files in it; a file needs read and write.
  return ::access(QFile::encodeName(path).constData(), folder ? (W_OK | X_OK) : (R_OK | W_OK)) == 0;
#endif
}

// A file the program writes, and SQLite's companions of it (-wal, -shm, -journal), which it
// creates beside it: the file and those that exist writable, and the folder.
QString unwritablePart(const QString& file) {
  // The folder is checked first, because SQLite creates its companion files there. For /data/x.db
  // the order is /data, then x.db, x.db-wal, x.db-shm and x.db-journal, testing only those that
  // exist. The first unwritable part is returned, and an empty string means all are writable.
  const QFileInfo info(file);
  if (!writableByMe(info.absolutePath(), true))
    return QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(" klasörü");
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const QString part = info.absoluteFilePath() + QLatin1String(suffix);
    if (QFileInfo::exists(part) && !writableByMe(part, false))
      return QDir::toNativeSeparators(part);
  }
  return QString();
}

// Every pass runs the automatic jobs first: without their table nothing is ever sent.
void checkJobsTable(const QSqlDatabase& db, const Put& put) {
  // An unreadable jobs table is a FAIL that points at the tables-created setting, with the error
  // text embedded in the message.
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
  // When the queue table cannot be read, the function returns at once, since every column check
  // would only fail again.
  const QSqlRecord columns = columnsOf(db, dm.SMSTable, &error);
  if (columns.isEmpty()) {
    put(fail(QStringLiteral("Kuyruk tablosu"), quoted(dm.SMSTable) + QStringLiteral(" okunamadı: ") + error,
             settingName(ini::SmsTableName)));
    return;
  }
  put(ok(QStringLiteral("Kuyruk tablosu"), quoted(dm.SMSTable)));

  const QString subject = QStringLiteral("Kuyruk sütunu");
  // Named holds references into the ini keys and dm's strings. The array lives only within this
  // call, so the references stay valid.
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
  // Each of the four required names fails when empty or absent from the table. Present ones are
  // collected for a single summary OK line.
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
    // A missing date column is a FAIL when rows are marked in the queue table (no update table).
    // Otherwise it is only a WARN.
    const QString text =
        QStringLiteral("tarih sütunu %1, %2 tablosunda yok").arg(quoted(dm.TarihField), quoted(dm.SMSTable));
    if (hasColumn(columns, dm.TarihField))
      found << dm.TarihField;
    else if (dm.UpdateTable.isEmpty())
      put(fail(subject, text, settingName(ini::TarihField)));
    else
      put(warn(subject, text + QStringLiteral(" (yalnız --status kullanır)"), settingName(ini::TarihField)));
  }
  // The provider's fixed columns have fixed names, so their FAIL lines carry no setting hint.
  for (const QString& fixed : answerColumns(provider)) {
    if (hasColumn(columns, fixed))
      found << fixed;
    else
      put(fail(subject, QStringLiteral("%1 sütunu %2 tablosunda yok; sağlayıcının yanıtı buraya yazılır")
                            .arg(quoted(fixed), quoted(dm.SMSTable))));
  }
  // Urgent kinds need the kind column; without it the rows go in the queue's order.
  if (!sendrules::KindPriority(ReadIniValue(dm.SettingsPath, ini::OncelikliMesajTurleri)).isEmpty() &&
      !hasColumn(columns, QStringLiteral("SMSTUR")))
    put(warn(subject,
             QStringLiteral("SMSTUR sütunu %1 tablosunda yok: öncelikli türler ayarı etkisiz, mesajlar "
                            "kuyruktaki sırayla gönderilir")
                 .arg(quoted(dm.SMSTable)),
             settingName(ini::OncelikliMesajTurleri)));
  // A single OK line lists every column found, for example "DURUM, TEL, MESAJ, ID, SONUC".
  if (!found.isEmpty())
    put(ok(subject, found.join(QStringLiteral(", "))));
}

void checkUpdateTable(const QSqlDatabase& db, const TFDM& dm, const Put& put) {
  const QString subject = QStringLiteral("Güncelleme tablosu");
  // An empty update table is a valid choice. The early return also skips the LOG check, since no
  // LOG rows are written then.
  if (dm.UpdateTable.isEmpty()) {
    put(ok(subject, QStringLiteral("boş: satırlar kuyruk tablosunda işaretlenir, LOG yazılmaz")));
    return;
  }
  QString error;
  // Names are compared ignoring case, so "sms" and "SMS" count as the same table.
  if (dm.UpdateTable.compare(dm.SMSTable, Qt::CaseInsensitive) == 0) {
    // Its columns are the queue's, checked already.
    put(ok(subject, quoted(dm.UpdateTable) + QStringLiteral(", kuyruk tablosunun kendisi")));
  } else {
    // For an unreadable table every name would show as missing. The tests below therefore report
    // "unreadable" before "missing columns".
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
  // The hotel's own table: a LOG row goes with every row marked through the update table, in
  // one transaction; without the table the pass stops before its first provider call.
  if (columnsOf(db, QStringLiteral("LOG"), &error).isEmpty())
    put(fail(QStringLiteral("LOG tablosu"),
             QStringLiteral("okunamadı (%1); işaretlenen her satır LOG'a yazılır, her tarama bu yüzden durur. "
                            "Otelin LOG tablosu yoksa güncelleme tablosu boş bırakılabilir (satırlar kuyruk "
                            "tablosunda işaretlenir)").arg(error),
             settingName(ini::UpdateTableName)));
  else
    put(ok(QStringLiteral("LOG tablosu"), QStringLiteral("\"LOG\"")));
}

// The delivery status check reads and writes table SMS by fixed names.
void checkStatusTable(const QSqlDatabase& db, const TFDM& dm, const Put& put) {
  // With no status provider configured, this check produces no line at all.
  if (sendrules::statusProvider(dm.Firma) == StatusProvider::None)
    return;
  const QString subject = QStringLiteral("Durum sorgusu");
  QString error;
  const QSqlRecord sms = columnsOf(db, QStringLiteral("SMS"), &error);
  QStringList missing;
  // An unreadable table would list all four names as missing, but the unreadable branch is tested
  // first. Either problem is only a WARN, never a FAIL.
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

// Whether the send pass could mark a row the provider took. SQLite: this user may write the
// file, its companions and its folder (SQLite creates its journal there), and the pass's own
// write statements compile (tables, columns, not a view) without running on a connection
// that is read-only. SQL Server: the statements run, changing no row, when asked.
void checkWrites(TFDM& dm, SendProvider provider, bool runStatements, const Put& put) {
  const QString subject = QStringLiteral("Veritabanına yazma");
  const QSqlDatabase db = dm.DB();
  // The driver name alone chooses between the SQLite file checks and the SQL Server statement run.
  const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
  if (sqlite) {
    // File permissions are checked before any statement. An unwritable part ends the check with
    // one FAIL line.
    const QString part = unwritablePart(db.databaseName());
    if (!part.isEmpty()) {
      put(fail(subject, part + QStringLiteral(" bu kullanıcı için yazılabilir değil; gönderilen mesajlar "
                                              "işaretlenemez, hizmet her taramada durur")));
      return;
    }
    // Statements are only prepared, never executed, so no row changes. The first one that fails to
    // compile ends the check with its SQL error.
    for (const QString& sql : writecheck::statements(dm, provider)) {
      QSqlQuery q(db);
      if (!q.prepare(sql)) {
        put(fail(subject, QStringLiteral("gönderilen mesajlar işaretlenemez: ") + sqlErrorText(q.lastError())));
        return;
      }
    }
    put(ok(subject, QStringLiteral("dosya, klasörü ve işaretleme deyimleri yazılabilir")));
    return;
  }
  // On SQL Server nothing is reported unless the caller asks for the statements to run; runChecks
  // always does.
  if (!runStatements)
    return;
  try {
    // writecheck::check signals failure by throwing. The exception's text becomes the FAIL detail.
    writecheck::check(dm, provider);
  } catch (const std::exception& e) {
    put(fail(subject, exceptionText(e)));
    return;
  }
  put(ok(subject, QStringLiteral("işaretleme deyimleri çalıştı (hiçbir satır değişmedi)")));
}

// Whether the program could create view (as its start does) in this database: on SQLite its
// own statement, tried as a temporary view that lives on this connection only (the database
// file stays untouched, even opened read-only); on SQL Server the hotel tables it reads.
bool viewCreatable(TFDM& dm, const QString& view, QString* error) {
  const QSqlDatabase db = dm.DB();
  if (dm.dialect() == SqlDialect::Kind::SQLite) {
    // Only two views are known. Any name other than ZRT_RES_SMS gets the SMS report statement.
    const QString create = view == QLatin1String("ZRT_RES_SMS") ? SqlDialect::createViewResSms(SqlDialect::Kind::SQLite)
                                                                : SqlDialect::createViewSmsRapor(SqlDialect::Kind::SQLite);
    const QString trial = QStringLiteral("ulakhan_check_") + view;
    QString sql = create;
    // Rewriting the statement's text turns the permanent view into a temporary one under a
    // separate name, so the real view name is never created by the check.
    sql.replace(QStringLiteral("CREATE VIEW ") + view, QStringLiteral("CREATE TEMP VIEW ") + trial);
    QSqlQuery q(db);
    const bool created = q.exec(sql);
    // The trial view is also read, so a view that can be created but not queried counts as not
    // creatable. On failure the error comes from the last statement tried.
    const bool readable = created && q.exec(QStringLiteral("SELECT * FROM temp.") + trial + QStringLiteral(" LIMIT 0"));
    if (!readable)
      *error = sqlErrorText(q.lastError());
    // The query is finished before the drop so its statement no longer holds the view. The drop
    // runs only when the create succeeded.
    q.finish();
    if (created)
      q.exec(QStringLiteral("DROP VIEW temp.") + trial);
    return readable;
  }
  // On SQL Server both RES and MISAFIR must be readable. The first unreadable table sets error and
  // ends the test as false.
  for (const QString& table : {QStringLiteral("RES"), QStringLiteral("MISAFIR")})
    if (columnsOf(db, table, error).isEmpty())
      return false;
  return true;
}

// The views the program creates over the hotel's RES and MISAFIR tables. A hotel database
// without those tables has none, and sending does not need them; an active job that reads a
// view that cannot be had stops every pass, since the jobs run first. One not made yet (a
// database the program has not started on) is made at the start.
void checkViews(TFDM& dm, const Put& put) {
  const QSqlDatabase db = dm.DB();
  const QString subject = QStringLiteral("Görünüm");
  QStringList jobTexts;
  QSqlQuery jobs(db);
  jobs.setForwardOnly(true);
  // Only jobs whose AKTIF column is set and non-zero are read. If the query fails, jobTexts stays
  // empty and every missing view becomes a WARN rather than a FAIL.
  if (jobs.exec(QStringLiteral("SELECT GOREVADI, JOBID, SELECTSQL, UPDATESQL FROM DTSMSJOBS "
                               "WHERE AKTIF IS NOT NULL AND AKTIF <> 0")))
    while (jobs.next()) {
      const QString title = jobs.value(0).toString();
      // A blank title falls back to the job id, for example "Görev 7".
      const QString name = title.trimmed().isEmpty() ? QStringLiteral("Görev ") + jobs.value(1).toString()
                                                     : QStringLiteral("Görev ") + quoted(title);
      // The name, select SQL and update SQL are joined by newlines. section(u'\n', 0, 0) later
      // recovers the name from the first line.
      jobTexts << name + u'\n' + jobs.value(2).toString() + u'\n' + jobs.value(3).toString();
    }
  jobs.finish();
  QStringList present;
  for (const QString& view : {QStringLiteral("ZRT_RES_SMS"), QStringLiteral("ZRT_SMS_RAPOR")}) {
    QString error;
    // A readable view only joins the summary; nothing else is checked for it.
    if (!columnsOf(db, view, &error).isEmpty()) {
      present << quoted(view);
      continue;
    }
    QString cause;
    // A view that is missing but creatable is only a WARN, since the program makes it at start.
    if (viewCreatable(dm, view, &cause)) {
      put(warn(subject, quoted(view) + QStringLiteral(" henüz yok; program açılışta oluşturur")));
      continue;
    }
    QString user;
    // The view's name is searched case-insensitively anywhere in a job's text, title included. The
    // first matching job is named in the message.
    for (const QString& job : jobTexts)
      if (job.contains(view, Qt::CaseInsensitive)) {
        user = job.section(u'\n', 0, 0);
        break;
      }
    // A missing, uncreatable view is a FAIL only when an active job reads it; otherwise it is a
    // WARN.
    if (!user.isEmpty())
      put(fail(subject, QStringLiteral("%1 okunamadı ve oluşturulamaz (%2); etkin %3 onu okuyor, her tarama "
                                       "bu yüzden durur. Program görünümü otelin RES ve MISAFIR tablolarından oluşturur")
                            .arg(quoted(view), cause, user)));
    else
      put(warn(subject, QStringLiteral("%1 okunamadı ve oluşturulamaz (%2); otelin RES ve MISAFIR tabloları yoksa "
                                       "olağan, gönderim onu gerektirmez")
                            .arg(quoted(view), cause)));
  }
  if (!present.isEmpty())
    put(ok(subject, present.join(QStringLiteral(", "))));
}

// Before every provider call the pass writes an entry into the outbox journal beside the
// program; without it nothing is sent.
void checkJournal(const Put& put) {
  const QString subject = QStringLiteral("Gönderim kaydı");
  const QString file = Outbox::defaultPath();
  // A journal file that does not exist yet is fine when its folder is writable. The OK line then
  // says it appears on the first send.
  const QString part = unwritablePart(file);
  if (!part.isEmpty())
    put(fail(subject, part + QStringLiteral(" bu kullanıcı için yazılabilir değil; her gönderimden önce ") +
                          QDir::toNativeSeparators(file) + QStringLiteral(" yazılır, yazılamazsa hiçbir mesaj gitmez")));
  else
    put(ok(subject, QDir::toNativeSeparators(file) +
                        (QFileInfo::exists(file) ? QStringLiteral(" yazılabilir")
                                                 : QStringLiteral(" yok; klasörü yazılabilir, ilk gönderimde oluşur"))));
}

}  // namespace

QString settingName(const IniKey& key) {
  // The result has the form "[<section>] <key>" and is the text shown after the arrow in
  // checkLineText.
  return u'[' + key.sectionName() + QStringLiteral("] ") + key.keyName();
}

QString checkLineText(const CheckLine& line) {
  // The tags are padded to six characters, so subjects line up in the output.
  const char* tag = line.verdict == Verdict::Ok ? "OK    " : line.verdict == Verdict::Warn ? "WARN  " : "FAIL  ";
  QString text = QLatin1String(tag) + line.subject + QStringLiteral(": ") + line.detail;
  // The setting hint is added only to WARN and FAIL lines that name one, giving lines that end
  // with "  → ayar: [<section>] <key>".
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
  // SendProvider::None, and any value not listed above, is shown as "yok".
  return QStringLiteral("yok");
}

SendProvider providerOrNone(const TFDM& dm) {
  try {
    // Only EException is caught. An unrecognised Firma thus becomes None, which reviewSettings
    // reports as a FAIL line; other exception types still propagate.
    return providercalls::configuredProvider(dm);
  } catch (const EException&) {
    return SendProvider::None;
  }
}

namespace {

// The send history: its days, and its file. Nothing here stops sending, so at worst a warning.
CheckLine historyLine(const QString& settingsFile) {
  const QString subject = QStringLiteral("Gönderim geçmişi");
  const QString text = ReadIniValue(settingsFile, ini::GecmisGun);
  // keepDaysOf returns no value for text outside 0–36500. The warning then names the default day
  // count that will be used.
  const std::optional<int> days = SendHistory::keepDaysOf(text);
  if (!days)
    return warn(subject,
                quoted(text) + QStringLiteral(" 0 ile 36500 arası bir gün sayısı değil; %1 gün kullanılır")
                                   .arg(SendHistory::kDefaultKeepDays),
                settingName(ini::GecmisGun));
  // Zero is accepted but turns history off, so it is a warning rather than a failure.
  if (*days == 0)
    return warn(subject, QStringLiteral("0: geçmiş tutulmaz, raporlar yalnız kuyruk tablosundan sayar"),
                settingName(ini::GecmisGun));
  const QString file = SendHistory::defaultPath();
  // An unwritable history file is only a WARN, since sending continues without history.
  const QString part = unwritablePart(file);
  if (!part.isEmpty())
    return warn(subject, part + QStringLiteral(" bu kullanıcı için yazılabilir değil; gönderim sürer, ama geçmiş "
                                               "tutulamaz ve raporlar kuyruk tablosundan sayar"));
  return ok(subject, QStringLiteral("%1 gün; ").arg(*days) + QDir::toNativeSeparators(file) +
                         (QFileInfo::exists(file) ? QStringLiteral(" yazılabilir")
                                                  : QStringLiteral(" yok; klasörü yazılabilir, ilk gönderimde oluşur")));
}

}  // namespace

bool SettingsReview::failed() const {
  // The review has failed when any line is FAIL; WARN lines do not count.
  for (const CheckLine& l : lines)
    if (l.verdict == Verdict::Fail)
      return true;
  return false;
}

SettingsReview reviewSettings(const TFDM& dm) {
  SettingsReview r;
  const QString& f = dm.SettingsPath;
  const QString account = QStringLiteral("Sağlayıcı hesabı");
  // Both an empty user name and an empty password give FAIL lines. The OK line appears only when
  // both are set.
  if (dm.UserName.isEmpty())
    r.lines << fail(account, QStringLiteral("kullanıcı adı boş"), settingName(ini::Username));
  if (dm.Password.isEmpty())
    r.lines << fail(account, QStringLiteral("parola boş"), settingName(ini::Password));
  if (!dm.UserName.isEmpty() && !dm.Password.isEmpty())
    r.lines << ok(account, QStringLiteral("kullanıcı ") + quoted(dm.UserName) + QStringLiteral(", parola girilmiş"));

  const QString subject = QStringLiteral("Sağlayıcı");
  // The provider is decided once here and kept in r.provider. The address list and the database
  // checks reuse it.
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
    // The XML template is checked for both placeholders, and each missing one gives its own WARN
    // line.
    for (const char* placeholder : {"[TEL]", "[MSG]"})
      if (!tmpl.contains(QLatin1String(placeholder)))
        r.lines << warn(subject, QStringLiteral("şablonda %1 yok").arg(QLatin1String(placeholder)),
                        settingName(ini::MesajSablon));
  }

  // Malformed addresses become FAIL lines here and are never probed. Only well-formed ones go to
  // r.addresses. Provider None yields no endpoints at all.
  for (const Endpoint& e : providerEndpoints(dm, r.provider)) {
    if (const std::optional<CheckLine> bad = addressShape(e))
      r.lines << *bad;
    else
      r.addresses << e;
  }

  const QString interval = QStringLiteral("Tarama aralığı");
  const QString text = ReadIniValue(f, ini::KontrolAraligi);
  bool isNumber = false;
  const int seconds = text.toInt(&isNumber);
  // The bound INT_MAX / 1000 keeps the interval in milliseconds within an int. With a 32-bit int,
  // 2147483 is accepted and 2147484 rejected. On failure intervalSeconds is left unset.
  if (!isNumber || seconds < 0 || seconds > INT_MAX / 1000) {
    r.lines << fail(interval, quoted(text) + QStringLiteral(" geçerli bir saniye sayısı değil"),
                    settingName(ini::KontrolAraligi));
  } else {
    r.intervalSeconds = seconds;
    // Zero is a valid interval but means no scans, hence a WARN.
    if (seconds == 0)
      r.lines << warn(interval, QStringLiteral("0: tarama yapılmaz"), settingName(ini::KontrolAraligi));
    else
      r.lines << ok(interval, QString::number(seconds) + QStringLiteral(" sn"));
  }

  const QString pace = QStringLiteral("Gönderim arası bekleme");
  const QString paceText = ReadIniValue(f, ini::GonderimAraBekleme);
  // rowPauseMs returns no value for text outside 0 to kMaxRowPauseMs. The WARN then names the
  // default pause that will be used.
  if (const std::optional<int> ms = sendrules::rowPauseMs(paceText))
    r.lines << ok(pace, *ms == 0 ? QStringLiteral("0 ms: sağlayıcı yanıtladıkça") : QString::number(*ms) + QStringLiteral(" ms"));
  else
    r.lines << warn(pace,
                    quoted(paceText) + QStringLiteral(" 0 ile %1 arasında bir tam sayı (milisaniye) değil; "
                                                      "varsayılan %2 ms kullanılır")
                                           .arg(sendrules::kMaxRowPauseMs)
                                           .arg(sendrules::kDefaultRowPauseMs),
                    settingName(ini::GonderimAraBekleme));

  const QString urgent = QStringLiteral("Öncelikli mesaj türleri");
  // The priority setting is parsed once. The summary lists its entries in order, followed by "then
  // the others".
  const sendrules::KindPriority priority(ReadIniValue(f, ini::OncelikliMesajTurleri));
  if (priority.isEmpty())
    r.lines << ok(urgent, QStringLiteral("yok: mesajlar kuyruktaki sırayla gönderilir"));
  else
    r.lines << ok(urgent, priority.entries().join(QStringLiteral(" → ")) + QStringLiteral(", sonra diğerleri"));
  // Entries that can change nothing get a WARN each: repeats, and anything after a lone "*".
  for (const QString& e : priority.ineffective())
    r.lines << warn(urgent, quoted(e) + QStringLiteral(" etkisiz (tekrar ya da tek başına \"*\" her türü kapsadıktan sonra)"),
                    settingName(ini::OncelikliMesajTurleri));

  // The history line comes last and is never a FAIL.
  r.lines << historyLine(f);
  return r;
}

int reviewDatabase(TFDM& dm, SendProvider provider, bool runWriteStatements, const Put& put) {
  int failures = 0;
  // The wrapper counts this call's FAIL lines and forwards every line. runChecks's own put also
  // counts them, so the returned number is for the database checks only.
  const Put counted = [&](const CheckLine& line) {
    failures += line.verdict == Verdict::Fail;
    put(line);
  };
  const QSqlDatabase db = dm.DB();
  // The jobs table is checked first, since every pass runs the jobs before sending.
  checkJobsTable(db, counted);
  checkQueueTable(db, dm, provider, counted);
  checkUpdateTable(db, dm, counted);
  checkStatusTable(db, dm, counted);
  // A misnamed table or column already failed above; the write statements would only say so
  // again.
  if (failures == 0)
    checkWrites(dm, provider, runWriteStatements, counted);
  checkViews(dm, counted);
  checkJournal(counted);
  return failures;
}

int runChecks(const Put& report, int connectTimeoutMs) {
  int failures = 0;
  auto put = [&](const CheckLine& line) {
    if (line.verdict == Verdict::Fail)
      ++failures;
    report(line);
  };
  const QString file = settingsFilePath();
  const QString fileSubject = QStringLiteral("Ayarlar dosyası");
  // Without a settings file a single FAIL is reported and nothing else is checked.
  if (!QFileInfo(file).isFile()) {
    put(fail(fileSubject, QDir::toNativeSeparators(file) +
                              QStringLiteral(" yok; ulakhan --init varsayılanlarla yazar")));
    return failures;
  }
  put(ok(fileSubject, QDir::toNativeSeparators(file)));

  // Only looking: missing keys are not written, the database file is opened read-only.
  const settings::LookOnly lookOnly;
  // Services are registered before reviewSettings, which looks up their default endpoints.
  soap::registerServices(file);
  TFDM dm;
  dm.setLookOnly(true);
  dm.readHeldSettings();
  const SettingsReview review = reviewSettings(dm);
  for (const CheckLine& line : review.lines)
    put(line);
  QSqlDatabase db;
  // dm.DB() may throw. Its text becomes a FAIL against the connection setting, and db stays
  // unopened, so the else branch runs.
  try {
    db = dm.DB();
  } catch (const std::exception& e) {
    put(fail(QStringLiteral("Veritabanı"), exceptionText(e), settingName(ini::ConnectionStr)));
  }
  if (db.isOpen()) {
    put(ok(QStringLiteral("Veritabanı"),
           db.driverName() == QLatin1String("QSQLITE")
               ? QStringLiteral("SQLite, ") + QDir::toNativeSeparators(db.databaseName())
               : QStringLiteral("ODBC (SQL Server) bağlantısı açıldı")));
    // The write statements are allowed to run on SQL Server. The returned count is ignored because
    // put already counts the FAIL lines.
    reviewDatabase(dm, review.provider, true, put);
  } else {
    // The outbox journal is a file beside the program, so it can be checked even without a
    // database.
    checkJournal(put);
  }
  // Probes come last, after all local checks, and each is bounded by the given timeout.
  for (const Endpoint& e : review.addresses)
    put(probe(e, connectTimeoutMs));
  // The count covers every FAIL line reported, from the settings, the database and the probes
  // alike.
  return failures;
}

}  // namespace console
