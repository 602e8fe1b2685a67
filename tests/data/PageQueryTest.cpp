// The paged list's statements as text: what the database is asked, with which values bound.
// Running them is the engines group's part (tests/engines/PagedListOnEnginesTest).
#include <gtest/gtest.h>

#include "data/ConnectionString.h"
#include "data/PageQuery.h"

namespace {

using pagequery::ColumnKind;
using Kind = SqlDialect::Kind;

// Builds the shared base for each test: table SMS, condition DURUM=1, key ID, and row ids only for
// SQLite.
pagequery::Spec spec(Kind kind) {
  pagequery::Spec s;
  s.kind = kind;
  s.table = QStringLiteral("SMS");
  s.condition = QStringLiteral("DURUM=1");
  s.key = QStringLiteral("ID");
  s.rowid = kind == Kind::SQLite;
  return s;
}

TEST(PageQuery, ordersByTheColumnThenTheKeyThenTheRowIdAndPagesFromEitherEnd) {
  pagequery::Spec lite = spec(Kind::SQLite);
  lite.sortColumn = QStringLiteral("GTARIH");
  lite.descending = true;
  const pagequery::Statement first = pagequery::page(lite, 0, 200);
  EXPECT_EQ(first.sql, QStringLiteral("SELECT * FROM SMS WHERE rowid IN (SELECT rowid FROM SMS WHERE (DURUM=1) ORDER BY "
                                      "\"GTARIH\" DESC, ID DESC, rowid DESC LIMIT ? OFFSET ?) ORDER BY \"GTARIH\" DESC, "
                                      "ID DESC, rowid DESC"));
  // The values follow the placeholders in order: the page size 200 for LIMIT, then the offset 0
  // for OFFSET.
  EXPECT_EQ(first.values, (QVariantList{200, qint64(0)}));
  // The fourth argument turns every part of the ordering around, so the DESC terms read ASC when
  // paging from the end.
  const pagequery::Statement fromEnd = pagequery::page(lite, 0, 200, true);
  EXPECT_TRUE(fromEnd.sql.contains(QStringLiteral("ORDER BY \"GTARIH\" ASC, ID ASC, rowid ASC")));

  // Without a column of the operator's: the key's order; the key itself is not repeated.
  lite.sortColumn.clear();
  // descending is still true here, yet the order is ASC: without a sort column the direction flag
  // has no effect.
  EXPECT_TRUE(pagequery::page(lite, 0, 10).sql.endsWith(QStringLiteral("ORDER BY ID ASC, rowid ASC")));
  // "id" differs from the key "ID" only in case, and the expected text leaves ID out of the
  // ordering, so the key is matched without regard to case.
  lite.sortColumn = QStringLiteral("id");
  EXPECT_TRUE(pagequery::page(lite, 0, 10).sql.endsWith(QStringLiteral("ORDER BY \"id\" DESC, rowid DESC")));
  // A view, or a table without row ids: the plain form.
  lite.rowid = false;
  lite.sortColumn.clear();
  // Without row ids there is no subquery; offset 40 and size 20 are bound directly to LIMIT and
  // OFFSET.
  EXPECT_EQ(pagequery::page(lite, 40, 20).sql,
            QStringLiteral("SELECT * FROM SMS WHERE (DURUM=1) ORDER BY ID ASC LIMIT ? OFFSET ?"));

  pagequery::Spec server = spec(Kind::SqlServer);
  server.sortColumn = QStringLiteral("MESAJ");
  server.kinds.insert(QStringLiteral("MESAJ"), ColumnKind::LongText);
  // On SQL Server the page is a ROW_NUMBER range, and the LongText column is cast to nvarchar(max)
  // for ordering. Offset 400 and size 200 bind 400 and 600, which selects rows 401 to 600.
  const pagequery::Statement page = pagequery::page(server, 400, 200);
  EXPECT_EQ(page.sql, QStringLiteral("SELECT * FROM (SELECT *, ROW_NUMBER() OVER (ORDER BY CAST([MESAJ] AS "
                                     "nvarchar(max)) ASC, ID ASC) AS ULAKHAN_SIRA FROM SMS WHERE (DURUM=1)) AS "
                                     "ULAKHAN_SAYFA WHERE ULAKHAN_SIRA > ? AND ULAKHAN_SIRA <= ? ORDER BY ULAKHAN_SIRA"));
  EXPECT_EQ(page.values, (QVariantList{qint64(400), qint64(600)}));
  // Names the result gave are quoted, whatever they hold.
  EXPECT_EQ(pagequery::quoted(Kind::SqlServer, QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
  // Quoting doubles the closing quote character inside the name: ] on SQL Server, " on SQLite.
  EXPECT_EQ(pagequery::quoted(Kind::SQLite, QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST(PageQuery, filtersAreBoundPatternsWithTheTypedLettersFolded) {
  pagequery::Spec lite = spec(Kind::SQLite);
  // The TEL filter is empty, and the expected SQL has no condition for it.
  lite.filters = {{QStringLiteral("MESAJ"), QStringLiteral("İyi %5_")}, {QStringLiteral("TEL"), QString()}};
  const pagequery::Statement count = pagequery::count(lite);
  EXPECT_EQ(count.sql, QStringLiteral("SELECT COUNT(*) FROM SMS WHERE (DURUM=1) AND REPLACE(REPLACE(\"MESAJ\", ?, ?), "
                                      "?, ?) LIKE ? ESCAPE '\\'"));
  // İ and ı are i; y is ASCII, which LIKE folds itself; the pattern is the folded text, escaped.
  EXPECT_EQ(count.values, (QVariantList{QStringLiteral("İ"), QStringLiteral("i"), QStringLiteral("ı"),
                                        QStringLiteral("i"), QStringLiteral("%iyi \\%5\\_%")}));
  // On SQL Server a Turkish collation's LOWER would make I a dotless ı: it is replaced first.
  pagequery::Spec turkish = spec(Kind::SqlServer);
  turkish.filters = {{QStringLiteral("MESAJ"), QStringLiteral("Çiçek")}};
  // On SQL Server the text passes four bound REPLACE pairs before LOWER (Ç→ç, İ→i, ı→i, I→i), and
  // the pattern is the folded "%çiçek%".
  const pagequery::Statement tc = pagequery::count(turkish);
  EXPECT_EQ(tc.sql, QStringLiteral("SELECT COUNT(*) FROM SMS WHERE (DURUM=1) AND LOWER(REPLACE(REPLACE(REPLACE(REPLACE("
                                   "CAST([MESAJ] AS nvarchar(max)), ?, ?), ?, ?), ?, ?), ?, ?)) LIKE ?"));
  EXPECT_EQ(tc.values, (QVariantList{QStringLiteral("Ç"), QStringLiteral("ç"), QStringLiteral("İ"), QStringLiteral("i"),
                                     QStringLiteral("ı"), QStringLiteral("i"), QStringLiteral("I"), QStringLiteral("i"),
                                     QStringLiteral("%çiçek%")}));

  pagequery::Spec server = spec(Kind::SqlServer);
  server.kinds.insert(QStringLiteral("GTARIH"), ColumnKind::Date);
  server.kinds.insert(QStringLiteral("ID"), ColumnKind::Number);
  // The Date column is compared through CONVERT style 121 and the Number column through
  // nvarchar(60). The typed "[" becomes "[[]" so LIKE reads it literally.
  server.filters = {{QStringLiteral("GTARIH"), QStringLiteral("2024-0")}, {QStringLiteral("ID"), QStringLiteral("[1]")}};
  const pagequery::Statement sc = pagequery::count(server);
  EXPECT_EQ(sc.sql, QStringLiteral("SELECT COUNT(*) FROM SMS WHERE (DURUM=1) AND LOWER(CONVERT(nvarchar(23), "
                                   "[GTARIH], 121)) LIKE ? AND LOWER(CAST([ID] AS nvarchar(60))) LIKE ?"));
  EXPECT_EQ(sc.values, (QVariantList{QStringLiteral("%2024-0%"), QStringLiteral("%[[]1]%")}));
}

TEST(PageQuery, aPatternMatchesEveryTypedCharacterLiterally) {
  struct {
    const char* typed;
    const char* sqlite;
    const char* sqlServer;
  } cases[] = {
      {"100%", "%100\\%%", "%100[%]%"},   {"a_b", "%a\\_b%", "%a[_]b%"},   {"[oda]", "%[oda]%", "%[[]oda]%"},
      {"yol\\yol", "%yol\\\\yol%", "%yol\\yol%"}, {"O'Neil", "%O'Neil%", "%O'Neil%"}, {"", "%%", "%%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pagequery::containsPattern(Kind::SQLite, QString::fromUtf8(c.typed)), QString::fromUtf8(c.sqlite)) << c.typed;
    EXPECT_EQ(pagequery::containsPattern(Kind::SqlServer, QString::fromUtf8(c.typed)), QString::fromUtf8(c.sqlServer))
        << c.typed;
  }
  EXPECT_EQ(pagequery::foldForFilter(QStringLiteral("KAPALI Sayın İZMİR")), QStringLiteral("kapali sayin izmir"));
}

TEST(ConnectionTarget, namesTheServerAndDatabaseNeverTheAccount) {
  struct {
    const char* text;
    const char* target;
  } cases[] = {
      {"Provider=SQLOLEDB.1;Password=Gizli;Persist Security Info=True;User ID=sa;Initial Catalog=OTEL;Data Source=10.0.0.5,1433",
       "10.0.0.5,1433 / OTEL"},
      {"Driver={ODBC Driver 18 for SQL Server};Server=tcp:sunucu\\SQLEXPRESS;Database=Otel;UID=u;PWD=p", "tcp:sunucu\\SQLEXPRESS / Otel"},
      {"DSN=otel;UID=sa;PWD=p", "otel"},
      {"Provider=SQLite;Data Source=hotel.db", "hotel.db"},
      {"Provider=MSDASQL.1;Password=p", ""},
  };
  // The target is "server / database" when both are present, the DSN or file alone otherwise, and
  // empty when none is given. User ID and password never appear in it.
  for (const auto& c : cases)
    EXPECT_EQ(connectionTarget(QString::fromUtf8(c.text)), QString::fromUtf8(c.target)) << c.text;
}

}  // namespace
