// The program's own schema on both engines: made on an empty database, completed on a hotel's
// own queue table, left alone at the next start, and the hotel's inserts still work.
#include "EngineFixture.h"
#include "settings/Settings.h"

namespace {

class SchemaOnEngines : public EngineTest {
 protected:
  // What a second start could have changed: the columns of the two tables, with their
  // types and defaults, and the views.
  QStringList schemaSnapshot() {
    QStringList out;
    if (tsql()) {
      for (const QVariantList& r :
           db->rows("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT "
                    "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME IN ('SMS','DTSMSJOBS') "
                    "ORDER BY TABLE_NAME, ORDINAL_POSITION"))
        out << QStringList{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString()}
                   .join(QLatin1Char('|'));
      // A default added again would show here under a new name.
      for (const QVariantList& r :
           db->rows("SELECT name FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('SMS')"))
        out << QStringLiteral("default ") + r[0].toString();
      for (const QVariantList& r :
           db->rows("SELECT name FROM sys.objects WHERE type='V' ORDER BY name"))
        out << r[0].toString();
    } else {
      for (const QVariantList& r : db->rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"))
        out << QStringList{r[0].toString(), r[1].toString(), r[2].toString()}.join(QLatin1Char('|'));
    }
    return out;
  }

  QString setting(const IniKey& k) { return ReadIniValue(iniPath(), k); }
};

TEST_P(SchemaOnEngines, emptyDatabase_getsTablesViewsColumnsAndDefault_andASecondStartChangesNothing) {
  createHotelTables();
  startProgram();
  EXPECT_EQ(setting(ini::TablolarYaratildi), "1");
  EXPECT_EQ(columnType("SMS", "MESAJ"), "ntext");
  EXPECT_EQ(columnType("SMS", "SONUC"), "nvarchar(500)");
  EXPECT_EQ(columnType("DTSMSJOBS", "GOREVADI"), "nvarchar(255)");
  // The flight reminders view answers (empty); the report view exists.
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ZRT_RES_SMS").toInt(), 0);
  EXPECT_TRUE(objectExists("ZRT_SMS_RAPOR"));
  const QStringList before = schemaSnapshot();
  if (tsql()) {
    // Babelfish 4.2 (not SQL Server) cannot read back the style-126 text this view converts,
    // so selecting from it fails there; SQL Server reads it. Only its existence is checked.
  } else {
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM ZRT_SMS_RAPOR").toInt(), 0);
  }

  // The hotel system's own insert, as it writes the queue: the date comes from the default.
  const int id = int(db->insert("INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, SMSTUR) VALUES "
                                "('05321112233', 'Hoş geldiniz', 0, 7, 'CIN')"));
  EXPECT_FALSE(valueOf(id, "GTARIH").isNull());

  stopProgram();
  startProgram();
  EXPECT_EQ(schemaSnapshot(), before);
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_P(SchemaOnEngines, hotelsOwnQueueTable_getsTheMissingColumnsAndTheDateDefault) {
  createHotelTables();
  db->exec(QStringLiteral("CREATE TABLE SMS (ID %1, TEL nvarchar(20), MESAJ nvarchar(500), "
                          "GTARIH datetime, KAYITNO int, TABLENAME nvarchar(50), KULLANICI nvarchar(50))")
               .arg(db->identityKey()));
  const int before = int(db->insert("INSERT INTO SMS (TEL, MESAJ, GTARIH) VALUES ('0532', 'eski', " + db->now() + ")"));
  startProgram();
  EXPECT_EQ(columnType("SMS", "SONUC"), "nvarchar(100)");
  EXPECT_EQ(columnType("SMS", "SMSTUR"), "nvarchar(20)");
  EXPECT_EQ(columnType("SMS", "DURUM"), "bit");
  EXPECT_EQ(columnType("SMS", "OPERATORSMSID"), "nvarchar(50)");
  EXPECT_EQ(columnType("SMS", "OPERATORSMSRESULT"), "nvarchar(500)");
  EXPECT_TRUE(columnType("SMS", "TABLENAME").startsWith("nvarchar"));  // the hotel's own, kept

  // The hotel's insert, written before the program came, still works and gets its date.
  const int after = int(db->insert("INSERT INTO SMS (TEL, MESAJ, KAYITNO) VALUES ('0533', 'yeni', 8)"));
  EXPECT_GT(after, before);
  EXPECT_FALSE(valueOf(after, "GTARIH").isNull());

  stopProgram();
  startProgram();  // the columns and the default are found, nothing is added twice
  EXPECT_EQ(columnType("SMS", "SONUC"), "nvarchar(100)");
  if (tsql())
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID('SMS')")
                  .toInt(),
              1);
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

// Every connection-string form a hotel writes reaches the same database.
TEST_P(SchemaOnEngines, everyConnectionStringFormConnects) {
  if (!tsql())
    GTEST_SKIP() << "SQLite has one form; the others are ODBC forms for SQL Server";
  for (auto form : {TestDatabase::Form::Default, TestDatabase::Form::MsdaSqlDsn, TestDatabase::Form::Dsn,
                    TestDatabase::Form::Driver}) {
    SCOPED_TRACE(db->connectionString(form).toStdString());
    writeSettings(form);
    TFDM& m = startProgram();
    EXPECT_EQ(m.dialect(), SqlDialect::Kind::SqlServer);
    EXPECT_EQ(m.select("SELECT DB_NAME()").value(0).value(0).toString(), db->name());
    stopProgram();
  }
}

ULAKHAN_ON_BOTH_ENGINES(SchemaOnEngines);

}  // namespace
