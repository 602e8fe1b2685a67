// ulakhan-history-seed DATABASE HISTORY [PROVIDER...]
// Records every sent row of an SQLite queue table (the program's own SMS table) into a send
// history as the send pass and the status check would have: sent 2 to 600 seconds after the
// row's date, its stored delivery state 5 s to 5 minutes after that; the providers named
// share the rows in date order, as at a hotel that changed provider (FastApi when none is). For pictures and demonstrations of the reports; the
// program itself never runs it.
#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

#include "data/SmsParts.h"
#include "platform/Clock.h"
#include "sending/Outbox.h"
#include "sending/SendHistory.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) {
    std::fputs("usage: ulakhan-history-seed DATABASE HISTORY [PROVIDER...]\n", stderr);
    return 64;
  }
  QStringList providers = args.mid(2);
  if (providers.isEmpty())
    providers << QStringLiteral("FastApi");
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(args[0]);
  if (!db.open()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
    return 1;
  }
  QDateTime clock;
  Clock::setNowOverride([&clock] { return clock; });
  int n = 0;
  {
    SendHistory h(args[1]);
    // The queue as the program names it when its settings say "Data Source=<file name>".
    h.setQueue(Outbox::queueIdOf(QStringLiteral("Provider=SQLite;Data Source=") + QFileInfo(args[0]).fileName(),
                                 QStringLiteral("SMS"), QStringLiteral("ID")));
    QRandomGenerator rng(11);
    QSqlQuery count(db);
    const qint64 rows = count.exec(QStringLiteral("SELECT COUNT(*) FROM SMS WHERE DURUM=1")) && count.next()
                            ? count.value(0).toLongLong()
                            : 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, TEL, MESAJ, GTARIH, SMSTUR, OPERATORSMSID, SONUC, OPERATORSMSRESULT FROM SMS "
                               "WHERE DURUM=1 ORDER BY GTARIH"))) {
      std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
      return 1;
    }
    while (q.next()) {
      SendHistory::Sent s;
      s.key = q.value(0).toString();
      s.phone = q.value(1).toString();
      s.parts = smsparts::partCount(q.value(2).toString());
      s.queued = QDateTime::fromString(q.value(3).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      s.day = s.queued.date();
      s.kind = q.value(4).toString();
      s.provider = providers[int(qint64(n) * providers.size() / std::max<qint64>(1, rows))];
      if (!q.value(5).isNull())
        s.operatorId = q.value(5).toString();
      if (!q.value(6).isNull())
        s.answer = q.value(6).toString();
      s.refused = q.value(5).toString().isEmpty();
      clock = s.queued.addSecs(2 + rng.bounded(598));
      h.beginPass();
      h.recordSent(s);
      const QString state = q.value(7).toString();
      if (!s.refused && !state.isEmpty()) {
        clock = clock.addSecs(5 + rng.bounded(295));
        h.beginPass();
        h.recordDelivery(s.key, *s.operatorId, state);
      }
      if (++n % 1000 == 0)
        h.flush();
    }
    h.flush();
  }
  std::printf("%d sent messages recorded in %s\n", n, qPrintable(args[1]));
  return 0;
}
