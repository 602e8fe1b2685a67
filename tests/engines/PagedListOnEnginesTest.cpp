// The message list read in pages, on both engines: every row once in its order however the
// pages fall, any column's order as the database gives it, filters that match what was typed,
// editing on any page, the refresh at a scan keeping the operator's place, and a column that
// goes while the list is open.
#include <QSignalSpy>
#include <QTest>

#include "EngineFixture.h"
#include "data/EException.h"
#include "data/DatasetModel.h"

namespace {

class PagedList : public EngineTest {
 protected:
  void SetUp() override {
    if (setUpProgramOnHotelTables())
      list().setPageSize(kPage);
  }
  static constexpr int kPage = 40;
  PagedDataset& list() { return dm->tSMS; }

  // Rows in one statement per hundred: TEL, MESAJ, DURUM, minutes before now (GTARIH).
  struct Row {
    QVariant tel, mesaj;
    int durum = 0;
    int minutesAgo = 0;
  };
  void insert(const QList<Row>& rows) {
    for (qsizetype at = 0; at < rows.size(); at += 100) {
      QString sql = QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH) VALUES ");
      QVariantList binds;
      for (qsizetype i = at; i < rows.size() && i < at + 100; ++i) {
        sql += (i > at ? QStringLiteral(", ") : QString()) + QStringLiteral("(?, ?, ?, ?)");
        binds << rows[i].tel << rows[i].mesaj << rows[i].durum
              << QDateTime::currentDateTime().addSecs(-60 * rows[i].minutesAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      }
      db->exec(sql, binds);
    }
  }
  void insertNumbered(int count, int durum = 0) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i)
      rows.append({QStringLiteral("0532%1").arg(1000 + i), QStringLiteral("mesaj %1").arg(i), durum, count - i});
    insert(rows);
  }
  QVariantList dbKeys(const QString& where, const QString& orderBy) {
    QVariantList out;
    for (const QVariantList& r : db->rows(QStringLiteral("SELECT ID FROM SMS WHERE ") + where + QStringLiteral(" ORDER BY ") + orderBy))
      out << r.value(0).toLongLong();
    return out;
  }
  // Every row's value of a column, top to bottom, read as a view would: a screenful at a time.
  QVariantList shown(const char* column, int screen = 17) {
    QVariantList out;
    const int c = list().fieldIndex(QString::fromLatin1(column));
    for (int first = 0; first < list().recordCount(); first += screen) {
      const int last = std::min(first + screen, list().recordCount()) - 1;
      list().setShownRows(first, last);
      EXPECT_TRUE(list().waitForReads());
      for (int r = first; r <= last; ++r) {
        EXPECT_TRUE(list().rowHeld(r)) << r;
        const QVariant v = list().valueAt(r, c);
        out << (v.isNull() ? QVariant() : QString::fromLatin1(column) == QLatin1String("ID") ? QVariant(v.toLongLong()) : v);
      }
    }
    return out;
  }
  void openArchive() {
    dm->selectedTab = [] { return 1; };
    list().orderBy(QStringLiteral("GTARIH"), Qt::DescendingOrder);
    list().open();
  }
};

TEST_P(PagedList, pagesMeetEveryRowOnceInTheListsOrderAndKeepOnlyWhatIsNearTheScreen) {
  insertNumbered(400);
  insertNumbered(7, 1);  // sent: on the other tab
  // The first page is shown before the rows are counted; the count then adds the rest.
  QSignalSpy counted(&list(), &RowSet::rowsAboutToBeAppended);
  list().open();
  EXPECT_EQ(list().recordCount(), 400);
  ASSERT_EQ(counted.count(), 1);
  EXPECT_EQ(counted.first().at(0).toInt(), kPage);
  EXPECT_EQ(counted.first().at(1).toInt(), 399);
  EXPECT_LE(list().heldRows(), kPage);
  EXPECT_EQ(shown("ID"), dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("ID")));
  // At the end now: far pages were let go.
  EXPECT_LT(list().heldRows(), 400 * 2 / 3);
  EXPECT_FALSE(list().rowHeld(0));
  // A row not held is read when asked for near the screen, and comes by the signal; one far
  // from it (scrolled past) is not read at all.
  QSignalSpy came(&list(), &RowSet::rowsChanged);
  EXPECT_FALSE(list().valueAt(0, 0).isValid());
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(came.count(), 0);
  list().setShownRows(0, 16);
  EXPECT_FALSE(list().valueAt(0, 0).isValid());
  ASSERT_TRUE(list().waitForReads());
  EXPECT_GE(came.count(), 1);
  EXPECT_TRUE(list().rowHeld(0));
  EXPECT_EQ(list().valueAt(0, list().fieldIndex(QStringLiteral("ID"))).toLongLong(),
            dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("ID")).first().toLongLong());
}

TEST_P(PagedList, anyColumnOrdersAsTheDatabaseOrdersItTheSameOnEveryPage) {
  // Turkish letters, upper and lower case, repeats (the key breaks the tie) and NULLs.
  const QStringList words{"Çağrı", "çiçek", "İstanbul", "ılık", "Zeytin", "zebra", "Ilık", "istanbul", "ÖZEL", "özel", "şube", "Şube"};
  QList<Row> rows;
  for (int i = 0; i < 130; ++i)
    rows.append({i % 9 == 0 ? QVariant() : QVariant(QStringLiteral("05%1").arg(i % 23)),
                 i % 11 == 0 ? QVariant() : QVariant(words[i % words.size()]), 0, i});
  insert(rows);
  list().setPageSize(7);
  list().open();
  const QString text = tsql() ? QStringLiteral("CAST(MESAJ AS nvarchar(max))") : QStringLiteral("MESAJ");
  struct {
    const char* column;
    Qt::SortOrder order;
    QString dbOrder;
  } cases[] = {
      {"MESAJ", Qt::AscendingOrder, text + QStringLiteral(", ID")},
      {"MESAJ", Qt::DescendingOrder, text + QStringLiteral(" DESC, ID DESC")},
      {"TEL", Qt::AscendingOrder, QStringLiteral("TEL, ID")},
      {"TEL", Qt::DescendingOrder, QStringLiteral("TEL DESC, ID DESC")},
      {"", Qt::AscendingOrder, QStringLiteral("ID")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.order == Qt::DescendingOrder ? " desc" : " asc"));
    list().orderBy(QString::fromLatin1(c.column), c.order);
    ASSERT_TRUE(list().waitForReads());
    EXPECT_EQ(list().recordCount(), 130);
    EXPECT_EQ(shown("ID", 5), dbKeys(QStringLiteral("DURUM=0"), c.dbOrder));
  }
  // The order stays for the next opening.
  list().orderBy(QStringLiteral("TEL"), Qt::DescendingOrder);
  list().reopen();
  EXPECT_EQ(shown("ID", 9), dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("TEL DESC, ID DESC")));
}

TEST_P(PagedList, filtersMatchWhatWasTypedLiterallyWithTheTurkishILettersAsOne) {
  const QStringList texts{"100% indirim", "100 indirim", "a_b", "axb", "O'Neil", "[oda] 12", "oda 12",
                          "yol\\yol", "yolxyol", "İSTANBUL", "istanbul", "Istanbul", "ılık", "KAPALI",
                          "kapalı", "ÇİÇEK", "çiçek", "cicek"};
  QList<Row> rows;
  for (int i = 0; i < texts.size(); ++i)
    rows.append({QStringLiteral("0532%1").arg(i % 3 == 0 ? 555 : 777), texts[i], 0, i});
  rows.append({QStringLiteral("0532555"), QStringLiteral("gönderildi %"), 1, 99});  // the other tab
  insert(rows);
  list().open();
  struct {
    QList<QPair<QString, QString>> filters;
    QStringList found;
  } cases[] = {
      {{{"MESAJ", "%"}}, {"100% indirim"}},
      {{{"MESAJ", "_"}}, {"a_b"}},
      {{{"MESAJ", "'"}}, {"O'Neil"}},
      {{{"MESAJ", "[oda]"}}, {"[oda] 12"}},
      {{{"MESAJ", "]"}}, {"[oda] 12"}},
      {{{"MESAJ", "["}}, {"[oda] 12"}},
      {{{"MESAJ", "\\"}}, {"yol\\yol"}},
      {{{"MESAJ", "istanbul"}}, {"İSTANBUL", "istanbul", "Istanbul"}},
      {{{"MESAJ", "ISTANBUL"}}, {"İSTANBUL", "istanbul", "Istanbul"}},
      {{{"MESAJ", "ILIK"}}, {"ılık"}},
      {{{"MESAJ", "kapali"}}, {"KAPALI", "kapalı"}},
      {{{"MESAJ", "ÇİÇEK"}}, {"ÇİÇEK", "çiçek"}},
      {{{"TEL", "555"}}, {"100% indirim", "axb", "oda 12", "İSTANBUL", "ılık", "ÇİÇEK"}},
      {{{"TEL", "555"}, {"MESAJ", "i"}}, {"100% indirim", "İSTANBUL", "ılık", "ÇİÇEK"}},
      {{{"MESAJ", "yok böyle"}}, {}},
      {{}, texts},
  };
  for (const auto& c : cases) {
    QStringList typed;
    for (const auto& f : c.filters)
      typed << f.first + QLatin1Char('=') + f.second;
    SCOPED_TRACE(typed.join(QLatin1String(" ")).toStdString());
    list().setFilters(c.filters);
    ASSERT_TRUE(list().waitForReads());
    QStringList found;
    for (const QVariant& v : shown("MESAJ"))
      found << v.toString();
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(list().recordCount(), c.found.size());
  }
}

TEST_P(PagedList, rowsOnAnyPageAreEditedSavedDeletedAndAddedByTheirKey) {
  insertNumbered(300);
  list().open();
  DatasetModel model(&list());
  const int mesaj = list().fieldIndex(QStringLiteral("MESAJ"));
  const QVariantList keys = dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("ID"));

  // A cell typed into a row far down, as the grid writes it.
  list().setShownRows(250, 270);
  ASSERT_TRUE(list().waitForReads());
  ASSERT_TRUE(model.setData(model.index(260, mesaj), QStringLiteral("düzeltildi")));
  EXPECT_EQ(valueOf(keys[260].toInt(), "MESAJ").toString(), QStringLiteral("düzeltildi"));

  // Typed through the list, in a row not read yet: it is read first.
  list().setRecNo(130);
  list().setValue(QStringLiteral("MESAJ"), QStringLiteral("ortada"));
  list().post();
  EXPECT_EQ(valueOf(keys[130].toInt(), "MESAJ").toString(), QStringLiteral("ortada"));

  // Deleted: that row goes, the ones after it move up.
  list().setRecNo(200);
  list().remove();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE ID=?", {keys[200]}).toInt(), 0);
  EXPECT_EQ(list().recordCount(), 299);
  EXPECT_EQ(list().value(QStringLiteral("ID")).toLongLong(), keys[201].toLongLong());

  // Added at the end, wherever the list was scrolled, and found there after the next read.
  list().append();
  EXPECT_EQ(list().recNo(), 299);
  list().setValue(QStringLiteral("TEL"), QStringLiteral("05329999999"));
  list().setValue(QStringLiteral("MESAJ"), QStringLiteral("yeni"));
  list().post();
  const int added = list().value(QStringLiteral("ID")).toInt();
  EXPECT_GT(added, keys.last().toInt());
  EXPECT_EQ(flagOf(added), 0);
  list().setShownRows(280, 299);
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(list().recordCount(), 300);
  EXPECT_EQ(list().valueAt(299, list().fieldIndex(QStringLiteral("ID"))).toInt(), added);
  EXPECT_EQ(list().recNo(), 299);
}

TEST_P(PagedList, theRefreshAtAScanKeepsTheOperatorsPlaceAndWaitsForTheirTyping) {
  insertNumbered(120, 1);
  openArchive();
  ASSERT_EQ(list().recordCount(), 120);
  list().setShownRows(50, 70);
  ASSERT_TRUE(list().waitForReads());
  list().setRecNo(60);
  const qlonglong key = list().value(QStringLiteral("ID")).toLongLong();
  const int id = list().fieldIndex(QStringLiteral("ID"));
  const qlonglong at50 = list().valueAt(50, id).toLongLong();

  // Nothing new: nothing changes on the screen (on SQLite nothing is even read).
  QSignalSpy changed(&list(), &RowSet::rowsChanged);
  QSignalSpy appended(&list(), &RowSet::rowsAboutToBeAppended);
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(appended.count(), 0);
  // A row on the screen changed by another program: that row alone is told.
  db->exec(QStringLiteral("UPDATE SMS SET SONUC='başkası' WHERE ID=?"), {list().valueAt(52, id)});
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.first().at(0).toInt(), 52);
  EXPECT_EQ(changed.first().at(1).toInt(), 52);
  changed.clear();

  // Five messages sent meanwhile, newer than all: the archive (newest first) gains them on top;
  // the current row follows its key, the rows on screen are read again where they are now.
  QList<Row> newer;
  for (int i = 0; i < 5; ++i)
    newer.append({QStringLiteral("0533"), QStringLiteral("yeni %1").arg(i), 1, -i - 1});
  insert(newer);
  QSignalSpy moved(&list(), &RowSet::currentMoved);
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(list().recordCount(), 125);
  EXPECT_EQ(list().recNo(), 65);
  EXPECT_EQ(list().value(QStringLiteral("ID")).toLongLong(), key);
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved.first().first().toInt(), 65);
  EXPECT_EQ(list().valueAt(55, id).toLongLong(), at50);

  // A row being corrected: the refresh waits, the typing stays.
  list().setValue(QStringLiteral("SONUC"), QStringLiteral("elle"));
  insert({{QStringLiteral("0534"), QStringLiteral("daha yeni"), 1, -10}});
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(list().recordCount(), 125);
  EXPECT_EQ(list().state(), RowSet::State::Edit);
  EXPECT_EQ(list().text(QStringLiteral("SONUC")), QStringLiteral("elle"));
  // Saved: then it comes.
  list().post();
  ASSERT_TRUE(list().waitForReads());
  EXPECT_EQ(list().recordCount(), 126);
  EXPECT_EQ(list().recNo(), 66);
  EXPECT_EQ(valueOf(int(key), "SONUC").toString(), QStringLiteral("elle"));
}

// One message sent and one queued between two scans: as many rows as before, but each one place
// further up. Rows held from an earlier screen, beyond what the refresh read again, are not
// shown as they were.
TEST_P(PagedList, rowsThatMovedWhileTheCountStayedAreNotShownFromBefore) {
  insertNumbered(300);
  list().open();
  const int id = list().fieldIndex(QStringLiteral("ID"));
  list().setShownRows(100, 116);
  ASSERT_TRUE(list().waitForReads());
  list().setShownRows(160, 176);
  ASSERT_TRUE(list().waitForReads());
  ASSERT_TRUE(list().rowHeld(100));

  db->exec(QStringLiteral("UPDATE SMS SET DURUM=1 WHERE ID=(SELECT MIN(ID) FROM SMS)"));
  insertNumbered(1);
  list().refresh();
  ASSERT_TRUE(list().waitForReads());
  ASSERT_EQ(list().recordCount(), 300);
  list().setShownRows(100, 116);
  (void)list().valueAt(100, id);
  ASSERT_TRUE(list().waitForReads());
  const QVariantList keys = dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("ID"));
  for (int r : {100, 109, 116})
    EXPECT_EQ(list().valueAt(r, id).toLongLong(), keys[r].toLongLong()) << r;
}

TEST_P(PagedList, aColumnDroppedWhileTheListIsOpenEndsInOneMessageAndAListThatWorks) {
  insertNumbered(90);
  list().open();
  list().orderBy(QStringLiteral("KULLANICI"), Qt::DescendingOrder);
  ASSERT_TRUE(list().waitForReads());
  QSignalSpy failed(&list(), &PagedDataset::readFailed);
  QSignalSpy orderChanged(&list(), &PagedDataset::orderChanged);
  db->exec(QStringLiteral("ALTER TABLE SMS DROP COLUMN KULLANICI"));
  for (int i = 0; i < 3; ++i) {
    list().refresh();
    ASSERT_TRUE(list().waitForReads());
    list().setShownRows(60, 80);
    ASSERT_TRUE(list().waitForReads());
  }
  QTest::qWait(20);  // the message is told from the event loop
  ASSERT_EQ(failed.count(), 1);
  const QString text = failed.first().first().toString();
  EXPECT_TRUE(text.contains(QStringLiteral("KULLANICI"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("artık yok"))) << text.toStdString();
  EXPECT_FALSE(failed.first().at(1).toBool());
  EXPECT_GE(orderChanged.count(), 1);
  EXPECT_TRUE(list().orderField().isEmpty());
  EXPECT_EQ(list().fieldIndex(QStringLiteral("KULLANICI")), -1);
  EXPECT_EQ(list().recordCount(), 90);
  EXPECT_EQ(shown("ID"), dbKeys(QStringLiteral("DURUM=0"), QStringLiteral("ID")));
  list().setRecNo(70);
  list().setValue(QStringLiteral("MESAJ"), QStringLiteral("sonra da yazılır"));
  EXPECT_NO_THROW(list().post());
}

ULAKHAN_ON_BOTH_ENGINES(PagedList);

}  // namespace
