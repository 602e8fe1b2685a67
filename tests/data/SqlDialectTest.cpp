/*
 * Pins the SQL Server statements built by SqlDialect to exact strings, since no server is
 * available to run them. Each test compares one builder's output character for character: the two
 * CREATE TABLE statements in their order, the insert text with its identity query, the two views
 * wrapped in a guarded EXEC, and the column-upgrade statements. The last test covers
 * declaredLength's reading of a type's length. Any change to spacing, case or quoting in the
 * builders fails these tests.
 */
#include <gtest/gtest.h>

#include "data/SqlDialect.h"

// The server cannot run here: its statements are fixed texts, compared exactly.
namespace {

using SqlDialect::Kind;

// The list order matters: the jobs table is at index 0 and the queue table at index 1, and exactly
// two statements are expected.
TEST(SqlServerTexts, tableBlockCreatesJobsThenQueue) {
  const QStringList t = SqlDialect::createTables(Kind::SqlServer);
  ASSERT_EQ(t.size(), 2);
  EXPECT_EQ(t[0].toStdString(),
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
            ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]");
  EXPECT_EQ(t[1].toStdString(),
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
            ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]");
}

TEST(SqlServerTexts, insertHandsBackTheIdentityOnlyForTheIdentityColumn) {
  // With a key column the text gets two more placeholders after the values, for the table name and
  // key column given to COLUMNPROPERTY. The CASE yields SCOPE_IDENTITY only when that column is an
  // identity and NULL otherwise. SET NOCOUNT ON stops the INSERT's row-count message from coming
  // before the SELECT's result.
  EXPECT_EQ(SqlDialect::insertRow(Kind::SqlServer, "SMS", {"TEL", "MESAJ"}, "ID").toStdString(),
            "SET NOCOUNT ON; INSERT INTO SMS (TEL, MESAJ) VALUES (?, ?); "
            "SELECT CASE WHEN COLUMNPROPERTY(OBJECT_ID(?), ?, 'IsIdentity') = 1 "
            "THEN CAST(SCOPE_IDENTITY() AS BIGINT) END");
  // An empty column list switches to DEFAULT VALUES instead of an empty parenthesised list, and
  // the identity query still follows.
  EXPECT_EQ(SqlDialect::insertRow(Kind::SqlServer, "SMS", {}, "ID").toStdString(),
            "SET NOCOUNT ON; INSERT INTO SMS DEFAULT VALUES; "
            "SELECT CASE WHEN COLUMNPROPERTY(OBJECT_ID(?), ?, 'IsIdentity') = 1 "
            "THEN CAST(SCOPE_IDENTITY() AS BIGINT) END");
  // An empty key name drops the identity query entirely, leaving only the insert after the NOCOUNT
  // prefix.
  EXPECT_EQ(SqlDialect::insertRow(Kind::SqlServer, "T", {"A"}, "").toStdString(),
            "SET NOCOUNT ON; INSERT INTO T (A) VALUES (?)");
  // SQLite hands back the key through RETURNING, with no NOCOUNT prefix and no identity check.
  EXPECT_EQ(SqlDialect::insertRow(Kind::SQLite, "SMS", {"TEL"}, "NO").toStdString(),
            "INSERT INTO SMS (TEL) VALUES (?) RETURNING NO");
}

TEST(SqlServerTexts, flightReminderViewIsOneGuardedBatchWithNonUnicodeText) {
  // CREATE VIEW cannot follow IF directly in a batch, so the whole view is passed as text to EXEC
  // behind the IF NOT EXISTS guard, and every quote inside it is doubled. The view picks
  // reservations in state R on today's date, where the date is cut to its day through VARCHAR(11)
  // and back. It keeps those whose time is at most two hours ahead, reading a missing time as
  // 00:00. It drops phone numbers shorter than 10 characters and keeps the last 10.
  EXPECT_EQ(
      SqlDialect::createViewResSms(Kind::SqlServer).toStdString(),
      "IF NOT EXISTS (SELECT * FROM sys.objects WHERE name = N'ZRT_RES_SMS') EXEC('"
      "CREATE VIEW [dbo].[ZRT_RES_SMS] AS "
      "SELECT RES.KNO, RIGHT(RTRIM(M.TEL2),10) AS TEL, "
      "''Syn. '' + M.SOYAD + '' Ucus Kodu: '' + RES.GUCUSK + '' Saati: '' + "
      "ISNULL(CONVERT(VARCHAR(8),RES.GUCUSSAAT,108),''00:00'') + "
      "''. Bu bir hatırlatma mesajidir.'' AS MESAJ, "
      "RES.GUCUSTARIH AS TARIH, ISNULL(RES.SMSGONDERILDI,0) AS SMSGONDERILDI "
      "FROM RES INNER JOIN MISAFIR M ON M.MID = RES.MID1 "
      "WHERE RES.DURUM = ''R'' "
      "AND RES.GUCUSTARIH = CONVERT(DATETIME, CONVERT(VARCHAR(11), GETDATE())) "
      "AND ISNULL(CONVERT(VARCHAR(8),RES.GUCUSSAAT,108),''00:00'') <= "
      "CONVERT(VARCHAR(8), DATEADD(HOUR,2,GETDATE()),108) "
      "AND LEN(M.TEL2)>=10')");
}

TEST(SqlServerTexts, reportViewHasThreeBranches) {
  // The tail follows the type and name columns in all three branches. It cuts GTARIH to its day
  // through style 126, whose first 10 characters are the date, and turns a non-null operator
  // result into a text prefixed with HATA.
  const std::string tail =
      "SMS.KAYITNO AS KNO, SMS.TEL, "
      "CONVERT(DATETIME, LEFT(CONVERT(VARCHAR(30), SMS.GTARIH, 126), 10), 126) AS GTARIH, "
      "SMS.OPERATORSMSID AS SMSID, "
      "CASE WHEN SMS.OPERATORSMSRESULT IS NOT NULL THEN ''HATA:'' + SMS.OPERATORSMSRESULT "
      "ELSE ''GONDERILDI'' END AS SMSDURUM ";
  // The branches are split by the SMSTUR prefix: the first two join guest rows on the first five
  // characters, and the third joins reservation rows on the first three. UNION ALL keeps any
  // duplicate rows.
  EXPECT_EQ(SqlDialect::createViewSmsRapor(Kind::SqlServer).toStdString(),
            "IF NOT EXISTS (SELECT * FROM sys.objects WHERE name = N'ZRT_SMS_RAPOR') EXEC('"
            "CREATE VIEW [dbo].[ZRT_SMS_RAPOR] AS "
            "SELECT ''DOGUM'' AS SMSTUR, M.ADI, " +
                tail +
                "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR,5) = ''DOGUM'' "
                "UNION ALL "
                "SELECT ''EVLILIK'' AS SMSTUR, M.ADI, " +
                tail +
                "FROM SMS, MISAFIR M WHERE SMS.KAYITNO = M.MID AND LEFT(SMS.SMSTUR,5) = ''EVLIL'' "
                "UNION ALL "
                "SELECT SMS.SMSTUR, R.MADI1 AS ADI, " +
                tail +
                "FROM SMS, RES R WHERE SMS.KAYITNO = R.KNO "
                "AND (LEFT(SMS.SMSTUR,3) = ''CIN'' OR LEFT(SMS.SMSTUR,3) = ''COU'')')");
}

TEST(SqlServerTexts, columnStatementsThenDefault) {
  // Each statement is guarded by a SYSCOLUMNS or SYSOBJECTS check, so running the list again adds
  // nothing. The default constraint comes last, and it is added only when GTARIH has no default
  // yet (CDEFAULT<>0).
  const QStringList s = SqlDialect::columnStatements(Kind::SqlServer);
  const QStringList expected{
      "IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='SONUC') "
      "ALTER TABLE SMS ADD SONUC NVARCHAR(100)",
      "IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='SMSTUR') "
      "ALTER TABLE SMS ADD SMSTUR NVARCHAR(20)",
      "IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='DURUM') "
      "ALTER TABLE SMS ADD DURUM BIT",
      "IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='OPERATORSMSID') "
      "ALTER TABLE SMS ADD OPERATORSMSID NVARCHAR(50)",
      "IF NOT EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND "
      "NAME='OPERATORSMSRESULT') ALTER TABLE SMS ADD OPERATORSMSRESULT NVARCHAR(500)",
      "IF NOT EXISTS(SELECT * FROM SYSOBJECTS WHERE NAME='DF_SMS_GTARIH') AND NOT "
      "EXISTS(SELECT * FROM SYSCOLUMNS WHERE ID=OBJECT_ID('SMS') AND NAME='GTARIH' AND "
      "CDEFAULT<>0) ALTER TABLE [dbo].[SMS] ADD CONSTRAINT [DF_SMS_GTARIH] DEFAULT (GETDATE()) "
      "FOR [GTARIH]"};
  // Checking the sizes first keeps the index loop below inside both lists.
  ASSERT_EQ(s.size(), expected.size());
  for (int i = 0; i < s.size(); ++i)
    EXPECT_EQ(s[i].toStdString(), expected[i].toStdString());
}

}  // namespace

// declaredLength returns the single number inside a type's parentheses, ignoring case and spaces
// around it. It returns -1 when there are no parentheses, two numbers, an unclosed parenthesis or
// an empty type.
TEST(SqlDialectTest, declaredLengthReadsTheNumberInTheTypesParentheses) {
  struct {
    const char* type;
    int length;
  } cases[] = {{"nvarchar(100)", 100}, {"NVARCHAR( 20 )", 20}, {"ntext", -1}, {"decimal(10,2)", -1},
               {"varchar(", -1}, {"", -1}, {"int", -1}};
  for (const auto& c : cases) EXPECT_EQ(SqlDialect::declaredLength(QString::fromLatin1(c.type)), c.length) << c.type;
}
