#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "UiFixture.h"
#include "report/Report.h"
#include "ui/QueueGrid.h"
#include "ui/ReportChart.h"
#include "ui/TFRapor.h"

TEST_F(UiTest, queueListShowsThePartCountOfEachMessage) {
  start();
  run(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('1', '%1', 0)").arg(QString(161, u'a')));
  run(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('2', 'Hoş geldiniz', 0)"));
  run(QStringLiteral("INSERT INTO SMS (TEL, MESAJ, DURUM) VALUES ('3', '%1', 0)").arg(QString(71, u'ğ')));
  key(Qt::Key_F5);
  QAbstractItemModel* m = w->dbg->model();
  const auto columnNamed = [m](const QString& name) {
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == name)
        return c;
    return -1;
  };
  const int last = columnNamed(QStringLiteral("PARÇA"));
  ASSERT_GE(last, 0);
  QMap<QString, int> partsByPhone;
  const int tel = columnNamed(QStringLiteral("TEL"));
  for (int r = 0; r < m->rowCount(); ++r)
    partsByPhone[m->index(r, tel).data().toString()] = m->index(r, last).data().toInt();
  EXPECT_EQ(partsByPhone, (QMap<QString, int>{{"1", 2}, {"2", 1}, {"3", 2}}));
  // Not a database column: the row stays editable and the count cannot be typed over.
  EXPECT_FALSE(m->flags(m->index(0, last)) & Qt::ItemIsEditable);
}

TEST_F(UiTest, reportWindowShowsTodayAndSavesTheCsvItShows) {
  writeSettings("[SMS]\r\nSMS Username=user\r\nSMS Password=secret\r\n"
                "SMS Firma (1-FigenSoft / 2-FastSMS / 3-Diger)=2\r\nFastSMS Yeni Versiyon Aktif=1\r\n",
                false);
  start();
  const QString now = QStringLiteral("datetime('now','localtime')");
  run("INSERT INTO SMS (TEL, MESAJ, DURUM, GTARIH, SMSTUR, OPERATORSMSID, OPERATORSMSRESULT) VALUES "
      "('1', 'a', 1, " + now + ", 'CIN', '11', '1'), ('2', 'ş', 1, " + now + ", 'CIN', '', ''), "
      "('3', 'b', 1, " + now + ", 'UCUS', '13', ''), ('4', 'c', 0, " + now + ", 'UCUS', NULL, NULL)");
  action("sbRapor")->trigger();
  auto* rapor = w->findChild<TFRapor*>();
  ASSERT_NE(rapor, nullptr);
  EXPECT_TRUE(rapor->isVisible());
  EXPECT_EQ(rapor->cbDonem->currentText(), QStringLiteral("Son 30 gün"));
  rapor->cbDonem->setCurrentIndex(0);  // "Bugün" reads at once
  ASSERT_EQ(rapor->tblGunler->rowCount(), 2);  // today and the total
  QStringList today;
  for (int c = 0; c < rapor->tblGunler->columnCount(); ++c)
    today << rapor->tblGunler->item(0, c)->text();
  // queued, sent, delivered, refused, undelivered, unknown, awaiting, held, parts, resent, and
  // no times without a send history
  EXPECT_EQ(today, QStringList({QDate::currentDate().toString("dd.MM.yyyy"), "4", "3", "1", "1", "0", "0", "1", "0", "4",
                                "0", "–", "–"}));
  EXPECT_EQ(rapor->tblTurler->rowCount(), 3);
  // The sent rows under the settings' provider, the only one the queue table can name.
  ASSERT_EQ(rapor->tblSaglayicilar->rowCount(), 1);
  EXPECT_EQ(rapor->tblSaglayicilar->item(0, 0)->text(), QStringLiteral("FastApi"));
  EXPECT_EQ(rapor->tblSaglayicilar->item(0, 2)->text(), QStringLiteral("3"));
  EXPECT_TRUE(rapor->note->text().contains(QStringLiteral("gönderim geçmişi yok"))) << rapor->note->text();
  EXPECT_EQ(rapor->lblSaglayici->text(), QStringLiteral("Sağlayıcı: FastApi"));

  const QString file = dir.file("rapor.csv");
  rapor->exportCsv(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), report::toCsv(rapor->shown()));
  EXPECT_TRUE(report::toCsv(rapor->shown()).contains(";FastApi;4;3;1;1;0;0;1;0;4;0;;;;\r\n"));

  // Asked again, the one window comes back.
  action("sbRapor")->trigger();
  EXPECT_EQ(w->findChildren<TFRapor*>().size(), 1);
}

// Every state of a day has its part of the bar: the chart is painted and each state's colour
// is found in it.
TEST(ReportChartTest, everyStateHasItsPartOfTheBar) {
  report::Report r;
  r.period = {QDate(2026, 3, 10), QDate(2026, 3, 10)};
  // queued 21: delivered 5, awaiting 3, undelivered 3, refused 3, unknown 3, held 2, not sent 2
  r.days = {report::Line()};
  r.days[0].day = QDate(2026, 3, 10);
  r.days[0].counts = report::Counts{21, 17, 5, 3, 3, 3, 3, 2, 21};
  ReportChart chart;
  chart.resize(600, 400);
  chart.setReport(r);
  const QImage image = chart.grab().toImage();
  const QList<ReportChart::Part> parts = ReportChart::parts(r.days[0].counts);
  ASSERT_EQ(parts.size(), 7);
  for (const ReportChart::Part& part : parts) {
    EXPECT_GT(part.count, 0) << part.label;
    // Below the legend: a bar's pixels, not the legend's square.
    bool found = false;
    for (int y = 40; y < image.height() && !found; ++y)
      for (int x = 0; x < image.width() && !found; ++x)
        found = image.pixelColor(x, y).rgb() == part.color.rgb();
    EXPECT_TRUE(found) << part.label.toStdString();
  }
}
