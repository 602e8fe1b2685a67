#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QSqlRecord>
#include <QTime>

#include "DbFixture.h"
#include "data/EException.h"
#include "data/SqlDialect.h"

namespace {

class Schema : public DbTest {
 protected:
  void createHotelTables() {
    run("CREATE TABLE MISAFIR (MID INTEGER PRIMARY KEY, ADI nvarchar(50), SOYAD nvarchar(50), "
        "TEL2 nvarchar(30))");
    run("CREATE TABLE RES (KNO INTEGER PRIMARY KEY, MID1 int, DURUM nvarchar(1), "
        "GUCUSK nvarchar(20), GUCUSSAAT datetime, GUCUSTARIH datetime, SMSGONDERILDI int, "
        "MADI1 nvarchar(50))");
  }
  // Declared type of an SQLite column ("" when missing).
  QString declaredType(const QString& table, const QString& column) {
    QSqlQuery q(module().DB());
    q.exec("PRAGMA table_info(" + table + ")");
    while (q.next())
      if (q.value(1).toString() == column)
        return q.value(2).toString();
    return QString();
  }
  int createTableCount() const {
    int n = 0;
    for (const QString& s : sent)
      n += s.contains(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive);
    return n;
  }
};

TEST_F(Schema, firstRunOnEmptyDatabaseCreatesEverything) {
  createHotelTables();
  module().DataModuleCreate();

  EXPECT_TRUE(objectExists("DTSMSJOBS"));
  EXPECT_TRUE(objectExists("SMS"));
  EXPECT_TRUE(objectExists("ZRT_RES_SMS"));
  EXPECT_TRUE(objectExists("ZRT_SMS_RAPOR"));
  EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
  EXPECT_EQ(declaredType("SMS", "SONUC"), "nvarchar(500)");  // created, not altered
  EXPECT_FALSE(objectExists("DF_SMS_GTARIH"));  // the created table has the default itself

  // GTARIH filled by the default when a writer leaves it out; the key is generated.
  run("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('5321234567', 'x', 0)");
  const QDateTime g = QDateTime::fromString(scalar("SELECT GTARIH FROM SMS").toString(), Qt::ISODate);
  EXPECT_LT(std::abs(g.secsTo(QDateTime::currentDateTime())), 120);
  EXPECT_EQ(scalar("SELECT ID FROM SMS").toInt(), 1);
  EXPECT_EQ(module().dialect(), SqlDialect::Kind::SQLite);
  EXPECT_EQ(scalar("PRAGMA journal_mode").toString(), "wal");
  EXPECT_EQ(scalar("PRAGMA synchronous").toInt(), 2);  // FULL
}

TEST_F(Schema, readsHeldSettingsWithUpdateTableDefaultingToQueueTable) {
  useConnection("Provider=SQLite;Data Source=test.db",
                "SMS Table name=KUYRUK\r\n[SMS]\r\nURL Post SMS Aktif= 1 \r\n"
                "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=DataPort\r\n");
  module().DataModuleCreate();
  EXPECT_EQ(dm->SMSTable, "KUYRUK");
  EXPECT_EQ(dm->UpdateTable, "KUYRUK");
  EXPECT_EQ(dm->KeyField, "ID");
  EXPECT_EQ(dm->Firma, "DataPort");
  EXPECT_TRUE(dm->URLPostAktif);  // values are trimmed: " 1 " reads "1"
  // Every key read is now in the file, the dropped one included.
  const QString file = readTextFile(dir.file("Ulakhan.Ini"));
  EXPECT_TRUE(file.contains("FastSMS Yeni Versiyon Aktif=0"));
  EXPECT_TRUE(file.contains("SMS Table Durum Update Table Name=KUYRUK"));
  // The set-up addresses SMS whatever the queue table is called.
  EXPECT_TRUE(objectExists("SMS"));
  EXPECT_FALSE(objectExists("KUYRUK"));
}

TEST_F(Schema, urlPostSwitchIsTrueOnlyForOne) {
  useConnection("Provider=SQLite;Data Source=test.db", "[SMS]\r\nURL Post SMS Aktif=2\r\n");
  module().DataModuleCreate();
  EXPECT_FALSE(dm->URLPostAktif);
}

TEST_F(Schema, hotelQueueTableGetsTheFiveColumnsAndTheDefaultTrigger) {
  useConnection("Provider=SQLite;Data Source=test.db",
                "[Guncelleme]\r\nTablolar Yaratıldı=1\r\n");
  run("CREATE TABLE SMS (ID INTEGER PRIMARY KEY AUTOINCREMENT, TEL nvarchar(20), MESAJ ntext, "
      "GTARIH datetime)");
  module().DataModuleCreate();

  EXPECT_EQ(declaredType("SMS", "SONUC"), "NVARCHAR(100)");
  EXPECT_EQ(declaredType("SMS", "SMSTUR"), "NVARCHAR(20)");
  EXPECT_EQ(declaredType("SMS", "DURUM"), "BIT");
  EXPECT_EQ(declaredType("SMS", "OPERATORSMSID"), "NVARCHAR(50)");
  EXPECT_EQ(declaredType("SMS", "OPERATORSMSRESULT"), "NVARCHAR(500)");
  EXPECT_EQ(declaredType("SMS", "TABLENAME"), "");  // never added
  EXPECT_FALSE(objectExists("DTSMSJOBS"));          // flag was "1"
  EXPECT_TRUE(objectExists("DF_SMS_GTARIH"));

  run("INSERT INTO SMS (TEL, MESAJ) VALUES ('5321234567', 'a')");
  run("INSERT INTO SMS (TEL, MESAJ, GTARIH) VALUES ('5321234567', 'b', '2020-01-02 03:04:05')");
  EXPECT_FALSE(scalar("SELECT GTARIH FROM SMS WHERE MESAJ='a'").isNull());
  EXPECT_EQ(scalar("SELECT GTARIH FROM SMS WHERE MESAJ='b'").toString(), "2020-01-02 03:04:05");

  // A later start finds everything in place and changes nothing.
  sent.clear();
  restart().DataModuleCreate();
  EXPECT_TRUE(sent.filter("ALTER TABLE").isEmpty());
  EXPECT_TRUE(sent.filter("TRIGGER").isEmpty());
}

// The GTARIH default of a hotel's own queue table must never break an insert, the hotel
// system's included, whatever the table's shape.
TEST_F(Schema, gtarihDefaultFitsEveryTableShapeOrLeavesTheTableAlone) {
  struct {
    const char* table;
    const char* hotelInsert;  // the hotel system's own insert, which must keep working
    bool defaulted;           // whether GTARIH gets a date
  } cases[] = {
      {"CREATE TABLE SMS (ID INTEGER PRIMARY KEY, TEL text, MESAJ text, GTARIH datetime)",
       "INSERT INTO SMS (TEL, MESAJ) VALUES ('5', 'a')", true},
      {"CREATE TABLE SMS (ID int PRIMARY KEY, TEL text, MESAJ text, GTARIH datetime) WITHOUT ROWID",
       "INSERT INTO SMS (ID, TEL, MESAJ) VALUES (1, '5', 'a')", true},
      {"CREATE TABLE SMS (\"OTEL KODU\" text, NO int, TEL text, MESAJ text, GTARIH datetime, "
       "PRIMARY KEY (NO, \"OTEL KODU\")) WITHOUT ROWID",
       "INSERT INTO SMS (\"OTEL KODU\", NO, TEL, MESAJ) VALUES ('A', 1, '5', 'a')", true},
      {"CREATE TABLE SMS (ID INTEGER PRIMARY KEY, KULLANICI text NOT NULL, NO int NOT NULL UNIQUE, "
       "TEL text, MESAJ text, GTARIH datetime)",
       "INSERT INTO SMS (KULLANICI, NO, TEL, MESAJ) VALUES ('x', 1, '5', 'a')", true},
      // A rule this program cannot satisfy: no trigger, and one message saying so.
      {"CREATE TABLE SMS (ID INTEGER PRIMARY KEY, TEL text NOT NULL CHECK (length(TEL) = 10), "
       "MESAJ text, GTARIH datetime)",
       "INSERT INTO SMS (TEL, MESAJ) VALUES ('5321234567', 'a')", false},
  };
  useConnection("Provider=SQLite;Data Source=test.db", "[Guncelleme]\r\nTablolar Yaratıldı=1\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    prompts.messages.clear();
    run("DROP TABLE IF EXISTS SMS");
    run(QString::fromUtf8(c.table));
    restart().DataModuleCreate();
    EXPECT_EQ(objectExists("DF_SMS_GTARIH"), c.defaulted);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SMS").toInt(), 0);  // the check left no row behind
    EXPECT_EQ(prompts.messages.size(), c.defaulted ? 0 : 1);
    if (!c.defaulted) {
      EXPECT_TRUE(prompts.messages.value(0).contains("DF_SMS_GTARIH"));
    }
    run(QString::fromUtf8(c.hotelInsert));
    EXPECT_EQ(scalar("SELECT GTARIH IS NOT NULL FROM SMS").toBool(), c.defaulted);
  }
}

// Earlier versions gave a table WITHOUT ROWID a row-id trigger that broke every insert.
TEST_F(Schema, brokenRowIdTriggerOnATableWithoutRowIdIsReplaced) {
  useConnection("Provider=SQLite;Data Source=test.db", "[Guncelleme]\r\nTablolar Yaratıldı=1\r\n");
  run("CREATE TABLE SMS (ID int PRIMARY KEY, TEL text, MESAJ text, GTARIH datetime) WITHOUT ROWID");
  run(SqlDialect::sqliteGtarihTrigger());
  module().DataModuleCreate();
  run("INSERT INTO SMS (ID, TEL, MESAJ) VALUES (1, '5', 'a')");
  EXPECT_FALSE(scalar("SELECT GTARIH FROM SMS").isNull());
  EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(Schema, secondStartSendsNoCreateTableAndKeepsExistingViews) {
  createHotelTables();
  sent.clear();
  module().DataModuleCreate();
  EXPECT_EQ(createTableCount(), 2);
  run("DROP VIEW ZRT_RES_SMS");
  run("CREATE VIEW ZRT_RES_SMS AS SELECT 42 AS OLD");

  sent.clear();
  restart().DataModuleCreate();
  EXPECT_EQ(createTableCount(), 0);
  EXPECT_TRUE(sent.filter("CREATE VIEW").isEmpty());
  EXPECT_EQ(scalar("SELECT OLD FROM ZRT_RES_SMS").toInt(), 42);
}

TEST_F(Schema, viewsNeedTheHotelTables) {
  module().DataModuleCreate();  // no RES, no MISAFIR
  EXPECT_TRUE(objectExists("SMS"));
  EXPECT_FALSE(objectExists("ZRT_RES_SMS"));
  EXPECT_FALSE(objectExists("ZRT_SMS_RAPOR"));
  // Once they exist, the next start makes the views.
  createHotelTables();
  restart().DataModuleCreate();
  EXPECT_TRUE(objectExists("ZRT_RES_SMS"));
  EXPECT_TRUE(objectExists("ZRT_SMS_RAPOR"));
}

// The flag says the tables are there: a queue table never made leaves it for the next start.
TEST_F(Schema, jobsTableAlreadyPresentSkipsQueueTableAndLeavesTheFlag) {
  run("CREATE TABLE DTSMSJOBS (JOBID INTEGER PRIMARY KEY)");
  try {
    module().DataModuleCreate();
    FAIL() << "the first column statement should find no SMS table";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.message().contains("SMS")) << e.what();
  }
  EXPECT_FALSE(objectExists("SMS"));
  EXPECT_EQ(setting(ini::TablolarYaratildi), "0");
}

// Both tables there already (the hotel made them): their creation fails, and the flag is set.
TEST_F(Schema, bothTablesAlreadyPresentSetTheFlag) {
  run("CREATE TABLE DTSMSJOBS (JOBID INTEGER PRIMARY KEY, GOREVADI TEXT, SELECTSQL TEXT, UPDATESQL TEXT, "
      "LASTEXECTIME TEXT, AKTIF INTEGER)");
  run("CREATE TABLE SMS (ID INTEGER PRIMARY KEY, TEL TEXT, MESAJ TEXT, DURUM INTEGER, GTARIH TEXT)");
  module().DataModuleCreate();
  EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
}

// A database that cannot be written when the tables are to be made (opened read-only, or
// locked by another program) leaves the flag at "0"; the next start that can write makes them.
TEST_F(Schema, tablesThatCouldNotBeMadeLeaveTheFlagForTheNextStart) {
  enum class Obstacle { ReadOnly, Lock };
  for (Obstacle o : {Obstacle::ReadOnly, Obstacle::Lock}) {
    SCOPED_TRACE(o == Obstacle::ReadOnly ? "read-only" : "lock");
    dm.reset();
    writeTextFile(dir.file(QStringLiteral("test.db")), QByteArray());
    useConnection(QStringLiteral("Provider=SQLite;Data Source=test.db"));
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    other.setDatabaseName(dir.file(QStringLiteral("test.db")));
    ASSERT_TRUE(other.open());
    if (o == Obstacle::Lock) ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
    TFDM& first = restart();
    first.setLookOnly(o == Obstacle::ReadOnly);
    try {
      first.DataModuleCreate();
      ADD_FAILURE() << "the column step should find no SMS table";
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(setting(ini::TablolarYaratildi), "0");
    if (o == Obstacle::Lock) QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    restart().DataModuleCreate();
    EXPECT_TRUE(objectExists("DTSMSJOBS"));
    EXPECT_TRUE(objectExists("SMS"));
    EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
    writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")), QByteArray());
  }
}

// A first start that cannot reach the database leaves the table flag at "0", so the set-up
// order the README gives (start once, then set the connection) still creates the tables.
TEST_F(Schema, unreachableDatabaseRaisesFromColumnStepAndLeavesTheFlagForTheNextStart) {
  struct {
    const char* dataSource;
    const char* mentions;
  } cases[] = {{"yok/klasor/test.db", "klasörü bulunamadı"}, {"yanlis.db", "dosyası bulunamadı"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataSource);
    useConnection(QStringLiteral("Provider=SQLite;Data Source=") + c.dataSource);
    try {
      restart().DataModuleCreate();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << e.what();
      EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir.path()))) << e.what();
    }
    EXPECT_EQ(setting(ini::TablolarYaratildi), "0");
    EXPECT_FALSE(dm->connected());
    EXPECT_FALSE(QFile::exists(dir.file(c.dataSource)));  // a mistyped name creates nothing
  }
  useConnection("Provider=SQLite;Data Source=test.db");
  restart().DataModuleCreate();
  EXPECT_TRUE(objectExists("DTSMSJOBS"));
  EXPECT_TRUE(objectExists("SMS"));
  EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
}

TEST_F(Schema, missingOdbcDataSourceFailsFastWithoutPassword) {
  useConnection("Provider=MSDASQL.1;Data Source=ULAKHAN_NO_SUCH_DSN;User ID=sa;Password=S3cretPw");
  QElapsedTimer t;
  t.start();
  try {
    module().DataModuleCreate();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_FALSE(e.message().isEmpty());
    EXPECT_FALSE(e.message().contains("S3cretPw")) << e.what();
  }
  EXPECT_LT(t.elapsed(), 20000);
  EXPECT_EQ(setting(ini::TablolarYaratildi), "0");
  EXPECT_EQ(dm->connectAttempts(), 1);  // the set-up does not knock again per statement
  // Later uses try again, reading the connection string anew.
  useConnection("Provider=SQLite;Data Source=test.db");
  EXPECT_NO_THROW(dm->exec("SELECT 1"));
  EXPECT_EQ(dm->connectAttempts(), 2);
}

// Flight reminders: today's flights up to two hours ahead, "00:00" for a missing time, a
// missing surname making the text NULL.
TEST_F(Schema, flightReminderViewRows) {
  const QTime now = QTime::currentTime();
  if (now > QTime(21, 0) || now < QTime(0, 30))
    GTEST_SKIP() << "too close to midnight for 'two hours from now' to stay today";
  createHotelTables();
  module().DataModuleCreate();
  const QString today = QDate::currentDate().toString("yyyy-MM-dd") + " 00:00:00";
  const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 00:00:00";
  const auto at = [&](int mins) { return now.addSecs(mins * 60).toString("HH:mm:ss"); };
  run("INSERT INTO MISAFIR VALUES (1, 'Ali', 'Yılmaz', '905321234567  ')");
  run("INSERT INTO MISAFIR VALUES (2, 'Ayşe', NULL, '05321234567')");
  run("INSERT INTO MISAFIR VALUES (3, 'Can', 'Kısa', '123456789   ')");
  const QVariantList rows[] = {
      {10, 1, "R", "TK1", at(60), today, QVariant()},   // in: one hour ahead
      {11, 1, "R", "TK2", at(150), today, 0},           // out: two and a half hours ahead
      {12, 1, "R", "TK3", QVariant(), today, 1},        // in: no time reads 00:00
      {13, 1, "C", "TK4", at(10), today, 0},            // out: not state R
      {14, 1, "R", "TK5", at(10), yesterday, 0},        // out: not today
      {15, 2, "R", "TK6", at(10), today, 0},            // in, MESAJ NULL
      {16, 3, "R", "TK7", at(10), today, 0},            // out: phone too short
      {17, 1, "R", "TK8", at(-30), today, 0},           // in: already past
  };
  for (const QVariantList& r : rows)
    run("INSERT INTO RES (KNO, MID1, DURUM, GUCUSK, GUCUSSAAT, GUCUSTARIH, SMSGONDERILDI) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        r);

  QSqlQuery q(module().DB());
  ASSERT_TRUE(q.exec("SELECT KNO, TEL, MESAJ, TARIH, SMSGONDERILDI FROM ZRT_RES_SMS ORDER BY KNO"));
  QList<int> knos;
  QMap<int, QVariantList> got;
  while (q.next()) {
    knos << q.value(0).toInt();
    got[q.value(0).toInt()] = {q.value(1), q.value(2), q.value(4)};
  }
  EXPECT_EQ(knos, (QList<int>{10, 12, 15, 17}));
  EXPECT_EQ(got[10][0].toString(), "5321234567");  // last 10 after trailing blanks go
  EXPECT_EQ(got[10][1].toString(),
            "Syn. Yılmaz Ucus Kodu: TK1 Saati: " + at(60) + ". Bu bir hatırlatma mesajidir.");
  EXPECT_EQ(got[10][2].toInt(), 0);  // NULL reads 0
  EXPECT_EQ(got[12][1].toString(),
            "Syn. Yılmaz Ucus Kodu: TK3 Saati: 00:00. Bu bir hatırlatma mesajidir.");
  EXPECT_EQ(got[12][2].toInt(), 1);
  EXPECT_TRUE(got[15][1].isNull());
  EXPECT_EQ(got[15][0].toString(), "5321234567");
}

TEST_F(Schema, reportViewBranches) {
  createHotelTables();
  module().DataModuleCreate();
  run("INSERT INTO MISAFIR VALUES (1, 'Ali', 'Yılmaz', '05321234567')");
  run("INSERT INTO RES (KNO, MID1, MADI1) VALUES (500, 1, 'Veli')");
  run("INSERT INTO SMS (TEL, SMSTUR, KAYITNO, GTARIH, OPERATORSMSID, OPERATORSMSRESULT) VALUES "
      "('1', 'DOGUMGUNU', 1, '2024-05-06 13:14:15', 'A1', NULL), "
      "('2', 'EVLILIK YIL', 1, '2024-05-07 10:00:00', 'A2', 'red'), "
      "('3', 'CINCOUT', 500, '2024-05-08 10:00:00', 'A3', NULL), "
      "('4', 'COUT', 500, '2024-05-08 10:00:00', 'A4', NULL), "
      "('5', 'BASKA', 1, '2024-05-08 10:00:00', 'A5', NULL)");
  QSqlQuery q(module().DB());
  ASSERT_TRUE(q.exec("SELECT SMSTUR, ADI, KNO, TEL, GTARIH, SMSID, SMSDURUM FROM ZRT_SMS_RAPOR "
                     "ORDER BY TEL"));
  QStringList rows;
  while (q.next()) {
    QStringList r;
    for (int i = 0; i < 7; ++i)
      r << q.value(i).toString();
    rows << r.join('|');
  }
  EXPECT_EQ(rows, (QStringList{"DOGUM|Ali|1|1|2024-05-06 00:00:00|A1|GONDERILDI",
                               "EVLILIK|Ali|1|2|2024-05-07 00:00:00|A2|HATA:red",
                               "CINCOUT|Veli|500|3|2024-05-08 00:00:00|A3|GONDERILDI",
                               "COUT|Veli|500|4|2024-05-08 00:00:00|A4|GONDERILDI"}));
}

// With a server named in ULAKHAN_TEST_SQLSERVER the set-up also runs there.
TEST_F(Schema, sqlServerSetUp) {
  const QByteArray cs = qgetenv("ULAKHAN_TEST_SQLSERVER");
  if (cs.isEmpty())
    GTEST_SKIP() << "ULAKHAN_TEST_SQLSERVER not set";
  useConnection(QString::fromUtf8(cs));
  module().DataModuleCreate();
  EXPECT_EQ(module().dialect(), SqlDialect::Kind::SqlServer);
  for (const char* name : {"DTSMSJOBS", "SMS", "DF_SMS_GTARIH"})
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name = '") + name + "'")
                  .toInt(),
              1)
        << name;
  for (const char* col : {"SONUC", "SMSTUR", "DURUM", "OPERATORSMSID", "OPERATORSMSRESULT"})
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND "
                                    "NAME='") +
                     col + "'")
                  .toInt(),
              1)
        << col;
  EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
}

}  // namespace
