/*
 * Builds each test's program folder and lets tests change and inspect it. SetUp writes a settings
 * file whose POST provider points at the local server and an empty database file, then creates the
 * data module and a LOG table. The helpers edit settings keys, run statements through the data
 * module's connection, and read back rows, received requests and logged lines.
 */
#include "ConsoleFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "platform/AppPaths.h"

QString ConsoleTest::iniPath() const { return AppPaths::executableDir() + "/Ulakhan.Ini"; }

void ConsoleTest::SetUp() {
  env.clearProxies();
  // An atomic counter shared by pointer, so the handler copy the server keeps counts every reply:
  // ID:1, then ID:2, and so on.
  auto served = std::make_shared<std::atomic<int>>(0);
  server.setHandler([served](const RecordedRequest&) {
    return ScriptedReply(200, "text/plain", "ID:" + std::to_string(++*served));
  });
  QString ini;
  ini += "[Veritabani]\nConnectionStr=Provider=SQLite;Data Source=hotel.db\n";
  ini += "[SMS]\nSMS Username=otel\nSMS Password=gizli\nUlakhan=OTEL\n";
  ini += "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=3\nURL Post SMS Aktif=1\n";
  // The post URL is the local server's, so any send reaches it and shows in its request list.
  ini += "SMS Post URL=" + server.url("/post") + "\n";
  ini += "[Guncelleme]\nTablolar Yaratıldı=0\n";
  ini += "[Tarama]\nVeritabanı Kontral Aralığı (Sn)=1\n";
  writeTextFile(iniPath(), ini.toUtf8());
  writeTextFile(AppPaths::executableDir() + "/hotel.db", QByteArray());  // opened, not created
  // Made only after both files are in place.
  m_db = std::make_unique<TFDM>();
  m_db->DataModuleCreate();
  sql("CREATE TABLE LOG (TARIH nvarchar(10), SAAT nvarchar(20), [TABLE] nvarchar(10), "
      "[USER] nvarchar(10), ISLEM nvarchar(20), KAYITNO nvarchar(20), DEGISIKLIK nvarchar(20))");
}

void ConsoleTest::setSetting(const IniKey& key, const QString& value) { WriteIniValue(iniPath(), key, value); }
void ConsoleTest::setSetting(const QString& section, const QString& key, const QString& value) {
  WriteIniValue(iniPath(), section, key, value);
}

void ConsoleTest::sql(const QString& text, const QVariantList& binds) {
  execOrFail(m_db->DB(), text, binds);
}

// Returns -1 when the statement fails or yields no row; only the first column of the first row is
// read.
int ConsoleTest::count(const QString& sqlText) {
  QSqlQuery q(m_db->DB());
  if (!q.exec(sqlText) || !q.next())
    return -1;
  return q.value(0).toInt();
}

int ConsoleTest::addRow(const QString& tel, const QString& msg, int durum) {
  sql("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES (?, ?, ?)", {tel, msg, durum});
  // The new row's key is read back as MAX(ID), which holds while keys rise with each insert.
  return count("SELECT MAX(ID) FROM SMS");
}

QStringList ConsoleTest::dump(const QString& table) {
  QStringList out;
  QSqlQuery q(m_db->DB());
  // table is pasted into the statement, so it must be a plain name, and ORDER BY 1 sorts by the
  // first column. A failure comes back as a single line with the error text, so a comparison shows
  // why it failed.
  if (!q.exec("SELECT * FROM " + table + " ORDER BY 1"))
    return {"cannot read " + table + ": " + q.lastError().text()};
  while (q.next()) {
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
      values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
    out << values.join(u'|');
  }
  return out;
}

QStringList ConsoleTest::phonesReceived() const {
  QStringList out;
  for (const RecordedRequest& r : server.requests()) {
    auto it = r.params.find("numaralar");
    // A request without the field gives an empty string, keeping one entry per request.
    out << (it == r.params.end() ? QString() : QString::fromStdString(it->second));
  }
  return out;
}

bool ConsoleTest::logHas(const QString& text) const {
  for (const QString& l : logLines)
    if (l.contains(text))
      return true;
  return false;
}
