/*
 * Builds the SQL text for the two backends this program writes to, SQL Server (T-SQL) and SQLite:
 * the jobs and SMS tables, the two views, the statements that add columns and a GTARIH default to
 * SMS, and the INSERT that hands back a new row's key. The paired constants hold the same columns
 * and names so that either backend reads back alike. Each function only returns text and runs
 * nothing, so callers choose when to execute it and in what order. Helpers read a declared length
 * back from a type name and quote SQLite identifiers.
 */
#include "data/SqlDialect.h"

namespace SqlDialect {
namespace {

// JOBID is an identity column, so the key comes from SCOPE_IDENTITY() in insertRow rather than
// from a typed value.
const char* const kTsqlJobs =
    "CREATE TABLE [dbo].[DTSMSJOBS]("
    "[JOBID] [int] IDENTITY(1,1) NOT NULL, "
    "[GOREVADI] [nvarchar](255) NULL, "
    "[SELECTSQL] [ntext] NULL, "
    "[UPDATESQL] [ntext] NULL, "
    "[LASTEXECTIME] [datetime] NULL, "
    "[AKTIF] [int] NULL, "
    "CONSTRAINT [PK_DTKSMSJOBS_] PRIMARY KEY CLUSTERED ([JOBID] ASC) "
    "WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, "
    "ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]"
    ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]";

// GTARIH has no default here; columnStatements adds DF_SMS_GTARIH afterwards, unless the column
// already carries a default.
const char* const kTsqlSms =
    "CREATE TABLE [dbo].[SMS]("
    "[ID] [int] IDENTITY(1,1) NOT NULL, "
    "[TEL] [nvarchar](20) NULL, "
    "[MESAJ] [ntext] NULL, "
    "[DURUM] [smallint] NULL, "
    "[TABLENAME] [nvarchar](50) NULL, "
    "[KAYITNO] [int] NULL, "
    "[GTARIH] [datetime], "
    "[SMSTUR] [nvarchar](20) NULL, "
    "[KULLANICI] [nvarchar](50) NULL, "
    "[SONUC] [nvarchar](500) NULL, "
    "[OPERATORSMSID] [nvarchar](500) NULL, "
    "[OPERATORSMSRESULT] [nvarchar](500) NULL, "
    "CONSTRAINT [PK_SMS] PRIMARY KEY CLUSTERED ([ID] ASC) ON [PRIMARY]"
    ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]";

// SQLite keeps the declared type names, so that declared lengths read back from
// PRAGMA table_info as on the server.
const char* const kLiteJobs =
    "CREATE TABLE DTSMSJOBS ("
    "JOBID INTEGER CONSTRAINT PK_DTKSMSJOBS_ PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "GOREVADI nvarchar(255) NULL, "
    "SELECTSQL ntext NULL, "
    "UPDATESQL ntext NULL, "
    "LASTEXECTIME datetime NULL, "
    "AKTIF int NULL)";

// A DEFAULT fills GTARIH only when an INSERT leaves the column out; the trigger from
// sqliteGtarihTrigger also covers an explicit NULL.
const char* const kLiteSms =
    "CREATE TABLE SMS ("
    "ID INTEGER CONSTRAINT PK_SMS PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "TEL nvarchar(20) NULL, "
    "MESAJ ntext NULL, "
    "DURUM smallint NULL, "
    "TABLENAME nvarchar(50) NULL, "
    "KAYITNO int NULL, "
    "GTARIH datetime CONSTRAINT DF_SMS_GTARIH DEFAULT (datetime('now','localtime')), "
    "SMSTUR nvarchar(20) NULL, "
    "KULLANICI nvarchar(50) NULL, "
    "SONUC nvarchar(500) NULL, "
    "OPERATORSMSID nvarchar(500) NULL, "
    "OPERATORSMSRESULT nvarchar(500) NULL)";

// Rows of today's date whose flight time, as hh:mi:ss text, is at most two hours ahead, compared
// as strings: at 14:30 the limit is '16:30:00'. Earlier times pass as well, and a missing time
// reads '00:00', which sorts below any hh:mi:ss.
const char* const kTsqlResSms =
    "CREATE VIEW [dbo].[ZRT_RES_SMS] AS "
    "SELECT RES.KNO, RIGHT(RTRIM(M.TEL2),10) AS TEL, "
    "'Syn. ' + M.SOYAD + ' Ucus Kodu: ' + RES.GUCUSK + ' Saati: ' + "
    "ISNULL(CONVERT(VARCHAR(8),RES.GUCUSSAAT,108),'00:00') + "
    "'. Bu bir hatırlatma mesajidir.' AS MESAJ, "
    "RES.GUCUSTARIH AS TARIH, ISNULL(RES.SMSGONDERILDI,0) AS SMSGONDERILDI "
    "FROM RES INNER JOIN MISAFIR M ON M.MID = RES.MID1 "
    "WHERE RES.DURUM = 'R' "
    "AND RES.GUCUSTARIH = CONVERT(DATETIME, CONVERT(VARCHAR(11), GETDATE())) "
    "AND ISNULL(CONVERT(VARCHAR(8),RES.GUCUSSAAT,108),'00:00') <= "
    "CONVERT(VARCHAR(8), DATEADD(HOUR,2,GETDATE()),108) "
    "AND LEN(M.TEL2)>=10";

// The date part goes back through style 126 too, so the server's language setting cannot
// read the text as year-day-month.
#define TSQL_RAPOR_TAIL                                                                   \
  "SMS.KAYITNO AS KNO, SMS.TEL, "                                                         \
  "CONVERT(DATETIME, LEFT(CONVERT(VARCHAR(30), SMS.GTARIH, 126), 10), 126) AS GTARIH, "   \
  "SMS.OPERATORSMSID AS SMSID, "                                                          \
  "CASE WHEN SMS.OPERATORSMSRESULT IS NOT NULL THEN 'HATA:' + SMS.OPERATORSMSRESULT "     \
  "ELSE 'GONDERILDI' END AS SMSDURUM "

// Three branches joined by UNION ALL, chosen by the SMSTUR prefix; the first two take the name
// from MISAFIR and the third from RES.
const char* const kTsqlRapor =
    "CREATE VIEW [dbo].[ZRT_SMS_RAPOR] AS "
    "SELECT 'DOGUM' AS SMSTUR, M.ADI, " TSQL_RAPOR_TAIL
    "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR,5) = 'DOGUM' "
    "UNION ALL "
    "SELECT 'EVLILIK' AS SMSTUR, M.ADI, " TSQL_RAPOR_TAIL
    "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR,5) = 'EVLIL' "
    "UNION ALL "
    "SELECT SMS.SMSTUR, R.MADI1 AS ADI, " TSQL_RAPOR_TAIL
    "FROM SMS, RES R WHERE SMS.KAYITNO = R.KNO "
    "AND (LEFT(SMS.SMSTUR,3) = 'CIN' OR LEFT(SMS.SMSTUR,3) = 'COU')";

// SQLite: || yields NULL for a NULL operand, like + under CONCAT_NULL_YIELDS_NULL; time()
// gives hh:mi:ss like style 108 and wraps past midnight the same way; LEN ignores trailing
// blanks, length() does not.
const char* const kLiteResSms =
    "CREATE VIEW ZRT_RES_SMS AS "
    "SELECT RES.KNO AS KNO, substr(rtrim(M.TEL2),-10) AS TEL, "
    "'Syn. ' || M.SOYAD || ' Ucus Kodu: ' || RES.GUCUSK || ' Saati: ' || "
    "IFNULL(time(RES.GUCUSSAAT),'00:00') || "
    "'. Bu bir hatırlatma mesajidir.' AS MESAJ, "
    "RES.GUCUSTARIH AS TARIH, IFNULL(RES.SMSGONDERILDI,0) AS SMSGONDERILDI "
    "FROM RES INNER JOIN MISAFIR M ON M.MID = RES.MID1 "
    "WHERE RES.DURUM = 'R' "
    "AND datetime(RES.GUCUSTARIH) = datetime(date('now','localtime')) "
    "AND IFNULL(time(RES.GUCUSSAAT),'00:00') <= time('now','localtime','+2 hours') "
    "AND length(rtrim(M.TEL2))>=10";

// 'start of day' cuts GTARIH to midnight, matching the date-only value the T-SQL tail builds.
#define LITE_RAPOR_TAIL                                                                    \
  "SMS.KAYITNO AS KNO, SMS.TEL AS TEL, "                                                   \
  "datetime(SMS.GTARIH,'start of day') AS GTARIH, "                                        \
  "SMS.OPERATORSMSID AS SMSID, "                                                           \
  "CASE WHEN SMS.OPERATORSMSRESULT IS NOT NULL THEN 'HATA:' || SMS.OPERATORSMSRESULT "     \
  "ELSE 'GONDERILDI' END AS SMSDURUM "

// Same branches and column aliases as kTsqlRapor. The aliases are explicit so the SQLite column
// names match the server's.
const char* const kLiteRapor =
    "CREATE VIEW ZRT_SMS_RAPOR AS "
    "SELECT 'DOGUM' AS SMSTUR, M.ADI AS ADI, " LITE_RAPOR_TAIL
    "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND substr(SMS.SMSTUR,1,5) = 'DOGUM' "
    "UNION ALL "
    "SELECT 'EVLILIK' AS SMSTUR, M.ADI AS ADI, " LITE_RAPOR_TAIL
    "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND substr(SMS.SMSTUR,1,5) = 'EVLIL' "
    "UNION ALL "
    "SELECT SMS.SMSTUR AS SMSTUR, R.MADI1 AS ADI, " LITE_RAPOR_TAIL
    "FROM SMS, RES R WHERE SMS.KAYITNO = R.KNO "
    "AND (substr(SMS.SMSTUR,1,3) = 'CIN' OR substr(SMS.SMSTUR,1,3) = 'COU')";

// Columns columnStatements adds to SMS, in this order; the array length is addedColumnCount.
const AddedColumn kAdded[addedColumnCount] = {{"SONUC", "NVARCHAR(100)"},
                                              {"SMSTUR", "NVARCHAR(20)"},
                                              {"DURUM", "BIT"},
                                              {"OPERATORSMSID", "NVARCHAR(50)"},
                                              {"OPERATORSMSRESULT", "NVARCHAR(500)"}};

// The existence test and the CREATE VIEW as one batch: CREATE VIEW must open its own
// batch, so it runs through EXEC. EXEC takes the text as a non-Unicode string (the fixed
// texts land in the database's code page); sp_executesql would refuse one.
QString guardedView(const char* name, const char* body) {
  // The body goes inside EXEC('...'), so every single quote is doubled: 'Syn. ' becomes ''Syn. ''.
  QString text = QString::fromUtf8(body);
  text.replace(QLatin1String("'"), QLatin1String("''"));
  // The name goes into the N'...' literal unescaped; only the fixed view names above are passed
  // in.
  return QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.objects WHERE name = N'") +
         QLatin1String(name) + QStringLiteral("') EXEC('") + text + QStringLiteral("')");
}

}  // namespace

// Points at the static kAdded array, so the pointer stays valid for the whole run; it holds
// addedColumnCount entries.
const AddedColumn* addedColumns() { return kAdded; }

// Jobs table first, then SMS. These are plain CREATE TABLE statements with no existence test, so a
// caller runs them only where the tables are absent.
QStringList createTables(Kind kind) {
  if (kind == Kind::SqlServer)
    return {QString::fromUtf8(kTsqlJobs), QString::fromUtf8(kTsqlSms)};
  return {QString::fromUtf8(kLiteJobs), QString::fromUtf8(kLiteSms)};
}

// On SQL Server the view is created only when no object of that name exists. The SQLite text has
// no such test.
QString createViewResSms(Kind kind) {
  if (kind == Kind::SqlServer)
    return guardedView("ZRT_RES_SMS", kTsqlResSms);
  return QString::fromUtf8(kLiteResSms);
}

QString createViewSmsRapor(Kind kind) {
  if (kind == Kind::SqlServer)
    return guardedView("ZRT_SMS_RAPOR", kTsqlRapor);
  return QString::fromUtf8(kLiteRapor);
}

// Example for SQLite, table SMS, columns TEL and MESAJ, key ID: "INSERT INTO SMS (TEL, MESAJ)
// VALUES (?, ?) RETURNING ID". With no columns, DEFAULT VALUES lets every column take its default.
QString insertRow(Kind kind, const QString& table, const QStringList& columns,
                  const QString& keyField) {
  // NOCOUNT keeps the INSERT's row count out of the batch, so the first result read back is the
  // SELECT's key.
  QString sql = kind == Kind::SqlServer ? QStringLiteral("SET NOCOUNT ON; ") : QString();
  sql += QStringLiteral("INSERT INTO ") + table;
  if (columns.isEmpty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
      marks << QStringLiteral("?");
    sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  if (keyField.isEmpty())
    return sql;
  // Two more ? placeholders follow the values, bound to the table and key names. The SELECT yields
  // NULL when the key column is not an identity, so no key from another identity column is taken.
  if (kind == Kind::SqlServer)
    return sql + QStringLiteral(
                     "; SELECT CASE WHEN COLUMNPROPERTY(OBJECT_ID(?), ?, 'IsIdentity') = 1 "
                     "THEN CAST(SCOPE_IDENTITY() AS BIGINT) END");
  return sql + QStringLiteral(" RETURNING ") + keyField;
}

// Returns one statement per kAdded entry, then one that gives GTARIH its default. On SQL Server
// each statement tests first, so running the list again changes nothing. The SQLite ADD COLUMN
// statements carry no such test.
QStringList columnStatements(Kind kind) {
  QStringList out;
  for (const AddedColumn& c : kAdded) {
    const QString name = QLatin1String(c.name);
    const QString type = QLatin1String(c.type);
    if (kind == Kind::SqlServer)
      out << QStringLiteral("IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='") +
                 name + QStringLiteral("') ALTER TABLE SMS ADD ") + name + QLatin1Char(' ') + type;
    else
      out << QStringLiteral("ALTER TABLE SMS ADD COLUMN ") + name + QLatin1Char(' ') + type;
  }
  // A default the column already has counts, whatever its name: one a DBA renamed, or one a
  // server stored under a name of its own. Adding another would fail, or replace it under an
  // exclusive lock on the queue table at every start.
  if (kind == Kind::SqlServer)
    out << QStringLiteral(
        "IF NOT EXISTS(SELECT * FROM SYSOBJECTS WHERE NAME='DF_SMS_GTARIH') AND NOT "
        "EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='GTARIH' AND "
        "CDEFAULT<>0) ALTER TABLE [dbo].[SMS] ADD CONSTRAINT [DF_SMS_GTARIH] DEFAULT (GETDATE()) "
        "FOR [GTARIH]");
  else
    out << sqliteGtarihTrigger();
  // The SQLite default comes as a trigger built by sqliteGtarihTrigger with no key columns, so it
  // matches on rowid.
  return out;
}

// Examples: "nvarchar(100)" gives 100; "ntext" (no parenthesis), "nvarchar(max)" and
// "decimal(10,2)" all give -1, because the text inside does not parse as a whole integer.
int declaredLength(const QString& type) {
  const qsizetype open = type.indexOf(QLatin1Char('('));
  const qsizetype close = open < 0 ? -1 : type.indexOf(QLatin1Char(')'), open);
  if (close < 0)
    return -1;
  bool ok = false;
  const int n = type.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
  return ok ? n : -1;
}

// Embedded double quotes are doubled: a"b becomes "a""b".
QString sqliteQuoted(const QString& name) {
  QString n = name;
  return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// With key columns the trigger finds the new row by them, for example "ID" = NEW."ID"; with none
// it finds the row by rowid.
QString sqliteGtarihTrigger(const QStringList& keyColumns) {
  QString where;
  if (keyColumns.isEmpty()) {
    where = QStringLiteral("rowid = NEW.rowid");
  } else {
    QStringList parts;
    for (const QString& c : keyColumns)
      parts << sqliteQuoted(c) + QStringLiteral(" = NEW.") + sqliteQuoted(c);
    where = parts.join(QStringLiteral(" AND "));
  }
  // IF NOT EXISTS keeps an existing trigger of this name as it is, even if its body differs. The
  // trigger writes GTARIH only when the inserted value is NULL.
  return QStringLiteral(
             "CREATE TRIGGER IF NOT EXISTS DF_SMS_GTARIH AFTER INSERT ON SMS "
             "FOR EACH ROW WHEN NEW.GTARIH IS NULL BEGIN "
             "UPDATE SMS SET GTARIH = datetime('now','localtime') WHERE ") +
         where + QStringLiteral("; END");
}

}  // namespace SqlDialect
