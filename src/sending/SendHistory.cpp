#include "sending/SendHistory.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/EException.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/FileIdentity.h"
#include "platform/FileOwner.h"
#include "sending/DeliveryState.h"
#include "sending/SendRules.h"

namespace {

QAtomicInt g_historyCounter;

// A write within a pass once this many records wait, or the oldest has waited this long:
// what a crash can lose.
constexpr int kFlushCount = 200;
constexpr qint64 kFlushAgeMs = 5000;
// Beyond this many waiting records (a file that cannot be written for hours), the oldest go.
constexpr int kMaxWaiting = 10000;
// A writer waits this long for a reader of the file (a report), then tries again later.
constexpr int kWriterBusyMs = 50;
constexpr int kReaderBusyMs = 5000;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS queues (id INTEGER PRIMARY KEY, queue TEXT NOT NULL UNIQUE, "
    "since INTEGER NOT NULL, keptfrom TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS sends (id INTEGER PRIMARY KEY, queue INTEGER NOT NULL, "
    "rowkey TEXT NOT NULL, phone TEXT NOT NULL, kind TEXT NOT NULL, provider TEXT NOT NULL, "
    "day TEXT NOT NULL, queued INTEGER, sent INTEGER NOT NULL, waited INTEGER, operatorid TEXT, "
    "answer TEXT, outcome INTEGER NOT NULL, state TEXT, stateat INTEGER, took INTEGER, "
    "resends INTEGER NOT NULL, parts INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sends_day ON sends (queue, day, rowkey)",
    // Only the messages still waiting for a state, the ones a state can come for.
    "CREATE INDEX IF NOT EXISTS sends_awaited ON sends (queue, rowkey) WHERE outcome=0",
    "CREATE TABLE IF NOT EXISTS totals (queue INTEGER NOT NULL, day TEXT NOT NULL, "
    "kind TEXT NOT NULL, provider TEXT NOT NULL, outcome INTEGER NOT NULL, "
    "messages INTEGER NOT NULL, parts INTEGER NOT NULL, resent INTEGER NOT NULL, "
    "PRIMARY KEY (queue, day, kind, provider, outcome)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS waits (queue INTEGER NOT NULL, day TEXT NOT NULL, "
    "kind TEXT NOT NULL, provider TEXT NOT NULL, measure INTEGER NOT NULL, "
    "seconds INTEGER NOT NULL, messages INTEGER NOT NULL, "
    "PRIMARY KEY (queue, day, kind, provider, measure, seconds)) WITHOUT ROWID",
};

QVariant nullInt() { return QVariant(QMetaType::fromType<qlonglong>()); }
QVariant optionalText(const std::optional<QString>& v) {
  if (!v) return QVariant(QMetaType::fromType<QString>());
  return v->isNull() ? QStringLiteral("") : *v;
}

QString dayText(const QDate& d) { return d.toString(Qt::ISODate); }

SendHistory::Outcome outcomeOfState(const QString& state) {
  switch (statusAnswerState(state)) {
    case DeliveryState::Delivered: return SendHistory::Outcome::Delivered;
    case DeliveryState::Undelivered: return SendHistory::Outcome::Undelivered;
    default: return SendHistory::Outcome::Unreadable;
  }
}

// Whole seconds from a to b; none when b is before a (only a clock set back makes that).
std::optional<qint64> secondsBetween(qint64 aMs, qint64 bMs) {
  if (bMs < aMs) return std::nullopt;
  return (bMs - aMs) / 1000;
}

bool isBusy(const QSqlError& e) {
  const QString code = e.nativeErrorCode();
  return code == QLatin1String("5") || code == QLatin1String("6") ||
         e.text().contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

// A statement failed: its error, for the caller to tell.
struct Failure {
  QString cause;
  bool busy = false;
};

class Connection {
 public:
  Connection(const QString& path, int busyMs, bool create) : m_name(QStringLiteral("Ulakhan-History-%1").arg(g_historyCounter.fetchAndAddRelaxed(1))) {
    if (create) {
      const QString folder = QFileInfo(path).absolutePath();
      const bool hadFolder = QFileInfo(folder).isDir();
      if (!QDir().mkpath(folder))
        throw Failure{QStringLiteral("klasör oluşturulamadı")};
      if (!hadFolder)
        fileowner::adoptFolderOwner(folder);
      // Masked phones only, yet the guests' business all the same: the owner's alone.
      if (!createPrivateFile(path))
        throw Failure{QStringLiteral("dosya oluşturulamadı")};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    m_added = true;
    if (!db.open())
      throw Failure{db.lastError().text(), isBusy(db.lastError())};
    // Exclusive before the first access: the write-ahead log keeps its index in this
    // process's memory, not in a file mapped into it (a full disk or another program could
    // otherwise bring the process down with a bus error). Others wait meanwhile; the file is
    // open only for one write or one report.
    run(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
  }
  ~Connection() {
    if (!m_added) return;
    {
      QSqlDatabase db = QSqlDatabase::database(m_name, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

  QSqlQuery run(const QString& sql, const QVariantList& binds = {}) {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
      throw Failure{q.lastError().text(), isBusy(q.lastError())};
    for (const QVariant& v : binds) q.addBindValue(v);
    if (!q.exec())
      throw Failure{q.lastError().text(), isBusy(q.lastError())};
    return q;
  }

  // A statement run many times in one write.
  QSqlQuery& prepared(const char* sql) {
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
      it = m_prepared.insert(sql, QSqlQuery(db()));
      it->setForwardOnly(true);
      if (!it->prepare(QString::fromLatin1(sql)))
        throw Failure{it->lastError().text(), isBusy(it->lastError())};
    }
    return *it;
  }
  void exec(const char* sql, const QVariantList& binds) {
    QSqlQuery& q = prepared(sql);
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
    if (!q.exec())
      throw Failure{q.lastError().text(), isBusy(q.lastError())};
  }

  void clearPrepared() { m_prepared.clear(); }

 private:
  QString m_name;
  bool m_added = false;
  QHash<const char*, QSqlQuery> m_prepared;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct SendHistory::Impl {
  // Local times are read here, on the owner's thread: the C library's time-zone state is not
  // the writer's to touch.
  struct Record {
    QString queue;
    Sent s;
    qint64 sentMs = 0;
    QDate day;                       // the row's day, or the sending day
    std::optional<qint64> queuedMs;  // the row's date, where it has one
  };
  struct State {
    QString queue, key, operatorId, state;
    qint64 atMs = 0;
  };

  // What the writer knows and does: the file, its tables, and what failed to go in. Used by
  // the writer's thread only, and by the owner's once that thread has ended.
  struct Writer {
    QString path;
    QList<Record> records;
    QList<State> states;
    FileIdentity identity;            // the file last written
    QDate trimmedOn;                  // the local day of the last trim
    QHash<QString, qint64> queueIds;  // of the file last written
    bool troubled = false;
    QElapsedTimer failingSince;
    QElapsedTimer sinceFailure;
    qint64 retryAfterMs = 0;
    // Told by the last attempt, in order: a trouble, or its end (empty text).
    QStringList news;
    // For the attempt under way: the owner's day, setting and patience.
    QDate today;
    int keepDays = kDefaultKeepDays;
    Patience patience;

    int waiting() const { return int(records.size() + states.size()); }
    bool trimDue() const { return trimmedOn != today; }
    bool mayTry() const { return retryAfterMs <= 0 || sinceFailure.elapsed() >= retryAfterMs; }
    qint64 msUntilRetry() const { return std::max<qint64>(1, retryAfterMs - sinceFailure.elapsed()); }
    void tell(const QString& text) {
      troubled = true;
      news << text;
    }
    // Keeps memory bounded while the file cannot be written: the oldest records go first.
    void bound() {
      while (waiting() > kMaxWaiting && !records.isEmpty())
        records.removeFirst();
      while (waiting() > kMaxWaiting && !states.isEmpty())
        states.removeFirst();
    }

    qint64 queueId(Connection& c, const QString& name, qint64 sinceMs) {
      if (const auto it = queueIds.constFind(name); it != queueIds.cend()) return *it;
      QSqlQuery q = c.run(QStringLiteral("SELECT id FROM queues WHERE queue=?"), {name});
      qint64 id = -1;
      if (q.next()) {
        id = q.value(0).toLongLong();
      } else {
        QSqlQuery ins = c.run(QStringLiteral("INSERT INTO queues (queue, since) VALUES (?, ?)"), {name, sinceMs});
        id = ins.lastInsertId().toLongLong();
      }
      queueIds.insert(name, id);
      return id;
    }

    // The totals and the duration counts a write changes, added up first: a batch's messages
    // mostly share a day, kind and provider, so one statement serves many of them.
    struct TotalKey {
      qint64 queue;
      QString day, kind, provider;
      int outcome;
      bool operator==(const TotalKey&) const = default;
    };
    struct TotalDelta {
      qint64 messages = 0, parts = 0, resent = 0;
    };
    struct WaitKey {
      qint64 queue;
      QString day, kind, provider;
      int measure;
      qint64 seconds;
      bool operator==(const WaitKey&) const = default;
    };
    friend size_t qHash(const TotalKey& k, size_t seed) {
      return qHashMulti(seed, k.queue, k.day, k.kind, k.provider, k.outcome);
    }
    friend size_t qHash(const WaitKey& k, size_t seed) {
      return qHashMulti(seed, k.queue, k.day, k.kind, k.provider, k.measure, k.seconds);
    }
    QHash<TotalKey, TotalDelta> totalDeltas;
    QHash<WaitKey, qint64> waitDeltas;

    void addTotal(qint64 queue, const QString& day, const QString& kind, const QString& provider, Outcome outcome,
                  qint64 messages, qint64 parts, qint64 resent) {
      TotalDelta& t = totalDeltas[TotalKey{queue, day, kind, provider, int(outcome)}];
      t.messages += messages;
      t.parts += parts;
      t.resent += resent;
    }
    void addWait(qint64 queue, const QString& day, const QString& kind, const QString& provider, Measure measure,
                 qint64 seconds) {
      waitDeltas[WaitKey{queue, day, kind, provider, int(measure), seconds}] += 1;
    }
    void writeDeltas(Connection& c) {
      for (auto it = totalDeltas.cbegin(); it != totalDeltas.cend(); ++it) {
        const TotalKey& k = it.key();
        const TotalDelta& t = it.value();
        if (t.messages == 0 && t.parts == 0 && t.resent == 0)
          continue;
        c.exec("INSERT INTO totals (queue, day, kind, provider, outcome, messages, parts, resent) "
               "VALUES (?,?,?,?,?,?,?,?) ON CONFLICT (queue, day, kind, provider, outcome) DO UPDATE SET "
               "messages=messages+excluded.messages, parts=parts+excluded.parts, resent=resent+excluded.resent",
               {k.queue, k.day, k.kind, k.provider, k.outcome, t.messages, t.parts, t.resent});
        if (t.messages < 0)
          c.exec("DELETE FROM totals WHERE queue=? AND day=? AND kind=? AND provider=? AND outcome=? AND messages<=0",
                 {k.queue, k.day, k.kind, k.provider, k.outcome});
      }
      for (auto it = waitDeltas.cbegin(); it != waitDeltas.cend(); ++it) {
        const WaitKey& k = it.key();
        c.exec("INSERT INTO waits (queue, day, kind, provider, measure, seconds, messages) VALUES (?,?,?,?,?,?,?) "
               "ON CONFLICT (queue, day, kind, provider, measure, seconds) DO UPDATE SET "
               "messages=messages+excluded.messages",
               {k.queue, k.day, k.kind, k.provider, k.measure, k.seconds, it.value()});
      }
    }

    void writeRecord(Connection& c, const Record& r) {
      const Sent& s = r.s;
      const qint64 queue = queueId(c, r.queue, r.sentMs);
      const QDate date = r.day;
      // A batch's messages mostly share their day: its text is made once.
      if (date != lastDate) {
        lastDate = date;
        lastDay = dayText(date);
      }
      const QString& day = lastDay;
      const QString kind = s.kind.isNull() ? QStringLiteral("") : s.kind;
      const bool queued = r.queuedMs.has_value();
      const qint64 queuedMs = r.queuedMs.value_or(0);
      const std::optional<qint64> waited = queued ? secondsBetween(queuedMs, r.sentMs) : std::nullopt;
      const bool hasId = s.operatorId && !s.operatorId->trimmed().isEmpty();
      const Outcome outcome = s.refused ? Outcome::Refused : hasId ? Outcome::NoStateYet : Outcome::NoReport;
      c.exec("INSERT INTO sends (queue, rowkey, phone, kind, provider, day, queued, sent, waited, operatorid, "
             "answer, outcome, resends, parts) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             {queue, s.key, sendrules::maskedPhone(s.phone), kind, s.provider, day,
              queued ? QVariant(queuedMs) : nullInt(), r.sentMs, waited ? QVariant(*waited) : nullInt(),
              optionalText(s.operatorId), optionalText(s.answer), int(outcome), s.resends, s.parts});
      addTotal(queue, day, kind, s.provider, outcome, 1, s.parts, s.resends > 0 ? 1 : 0);
      if (waited)
        addWait(queue, day, kind, s.provider, Measure::QueuedToSent, *waited);
    }
    QDate lastDate;
    QString lastDay;

    void writeState(Connection& c, const State& st) {
      const qint64 queue = queueId(c, st.queue, st.atMs);
      QSqlQuery& find = c.prepared(
          "SELECT id, day, kind, provider, sent, parts, resends FROM sends WHERE queue=? AND rowkey=? "
          "AND IFNULL(operatorid,'')=? AND outcome=0 ORDER BY id DESC LIMIT 1");
      find.bindValue(0, queue);
      find.bindValue(1, st.key);
      find.bindValue(2, st.operatorId);
      if (!find.exec())
        throw Failure{find.lastError().text(), isBusy(find.lastError())};
      if (!find.next()) {
        find.finish();
        return;  // sent before the history began, or its record was lost
      }
      const qint64 id = find.value(0).toLongLong();
      const QString day = find.value(1).toString(), kind = find.value(2).toString(),
                    provider = find.value(3).toString();
      const qint64 sentMs = find.value(4).toLongLong(), parts = find.value(5).toLongLong();
      const qint64 resent = find.value(6).toLongLong() > 0 ? 1 : 0;
      find.finish();
      const Outcome outcome = outcomeOfState(st.state);
      const std::optional<qint64> took = secondsBetween(sentMs, st.atMs);
      c.exec("UPDATE sends SET outcome=?, state=?, stateat=?, took=? WHERE id=?",
             {int(outcome), st.state, st.atMs, took ? QVariant(*took) : nullInt(), id});
      addTotal(queue, day, kind, provider, Outcome::NoStateYet, -1, -parts, -resent);
      addTotal(queue, day, kind, provider, outcome, 1, parts, resent);
      if (outcome == Outcome::Delivered && took)
        addWait(queue, day, kind, provider, Measure::SentToDelivered, *took);
    }

    void trim(Connection& c) {
      // Kept: the last keepDays days, today included; 0 keeps none.
      const QString cutoff = dayText(today.addDays(1 - keepDays));
      QSqlQuery q = c.run(QStringLiteral("SELECT id FROM queues"));
      QList<qint64> ids;
      while (q.next()) ids << q.value(0).toLongLong();
      q.finish();
      for (qint64 id : ids) {
        for (const char* table : {"sends", "totals", "waits"})
          c.run(QStringLiteral("DELETE FROM %1 WHERE queue=? AND day<?").arg(QLatin1String(table)), {id, cutoff});
        c.run(QStringLiteral("UPDATE queues SET keptfrom=? WHERE id=? AND keptfrom<?"), {cutoff, id, cutoff});
      }
    }

    void failed(const Failure& f) {
      if (!failingSince.isValid()) failingSince.start();
      sinceFailure.start();
      retryAfterMs = retryAfterMs == 0 ? patience.retryFirstMs : std::min(patience.retryMaxMs, retryAfterMs * 2);
      if (troubled) return;
      // A report reading the file holds it for a moment; only a long hold is worth a word.
      if (f.busy && failingSince.elapsed() < patience.busyQuietMs) return;
      QString text = QStringLiteral("Gönderim geçmişi (%1) yazılamıyor: %2. Gönderim sürüyor; kayıtlar bellekte "
                                    "bekliyor ve dosya yazılabilince yazılacak. Raporlar o zamana kadar bu "
                                    "mesajları kuyruk tablosundan sayar.")
                         .arg(QDir::toNativeSeparators(path),
                              f.busy ? QStringLiteral("başka bir program dosyayı kilitli tutuyor") : f.cause);
      if (f.busy) text += QStringLiteral(" Ayrıntı: ") + f.cause;
      tell(text);
    }

    // Writes what waits, when it is time to try. Never raises.
    void attempt(bool force) {
      if (waiting() == 0 && !(trimDue() && QFileInfo::exists(path)))
        return;
      if (!force && !mayTry())
        return;
      // Deleted or replaced since the last write: what it held is gone; from here on a new
      // file holds the records, and the reports count earlier days from the queue table.
      const FileIdentity current = fileIdentity(path);
      if (identity.valid && current != identity) {
        identity = FileIdentity();
        queueIds.clear();
        trimmedOn = QDate();
        if (!troubled)
          tell(QStringLiteral("Gönderim geçmişi (%1) program çalışırken silinmiş ya da değiştirilmiş; kayıtlar yeni "
                              "bir dosyada sürüyor. Eski kayıtlar raporlarda yok: o günler kuyruk tablosundan "
                              "sayılır. Gönderim bundan etkilenmedi.")
                   .arg(QDir::toNativeSeparators(path)));
      }
      try {
        Connection c(path, kWriterBusyMs, true);
        c.run(QStringLiteral("PRAGMA journal_mode=WAL"));
        // No sync per commit: a power cut may lose the last write's records, never the file.
        c.run(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // The file this object last wrote has its tables.
        if (!identity.valid || fileIdentity(path) != identity)
          for (const char* sql : kSchema) c.run(QString::fromLatin1(sql));
        if (!QFileInfo(path).isWritable())
          throw Failure{QStringLiteral("dosyaya yazma izni yok")};
        if (!c.db().transaction())
          throw Failure{c.db().lastError().text(), isBusy(c.db().lastError())};
        const QHash<QString, qint64> knownIds = queueIds;
        totalDeltas.clear();
        waitDeltas.clear();
        try {
          for (const Record& r : records) writeRecord(c, r);
          for (const State& st : states) writeState(c, st);
          writeDeltas(c);
          const bool trimming = trimDue();
          if (trimming) trim(c);
          c.clearPrepared();
          if (!c.db().commit())
            throw Failure{c.db().lastError().text(), isBusy(c.db().lastError())};
          if (trimming) trimmedOn = today;
        } catch (...) {
          c.clearPrepared();
          c.db().rollback();
          queueIds = knownIds;  // ids made in the rolled-back write are gone with it
          throw;
        }
      } catch (const Failure& f) {
        failed(f);
        return;
      }
      identity = fileIdentity(path);
      records.clear();
      states.clear();
      failingSince.invalidate();
      retryAfterMs = 0;
      if (troubled) {
        troubled = false;
        news << QString();
      }
    }
  };

  // The owner's side, on the sender's thread.
  QString queue;
  QDateTime base;
  QElapsedTimer steady;
  QList<Record> records;  // recorded since the last hand-over
  QList<State> states;
  QElapsedTimer oldestWaiting;  // since the oldest of those came
  const std::function<void(const QString&)>* onTrouble = nullptr;  // the owner's

  // Between the two, under m: the setting and patience, what was handed over and not yet
  // taken, how many hand-overs were made and how many the writer has tried, and what it has
  // to tell.
  std::mutex m;
  std::condition_variable cv;
  int keepDays = kDefaultKeepDays;
  Patience patience;
  QList<Record> inbox;
  QList<State> inboxStates;
  quint64 handed = 0, tried = 0;
  int writerWaiting = 0;
  QStringList news;
  bool stop = false;
  std::thread thread;
  Writer w;

  QDateTime now() const { return base.isValid() ? base.addMSecs(steady.elapsed()) : Clock::now(); }
  int ownWaiting() const { return int(records.size() + states.size()); }
  int waiting() {
    const std::lock_guard lock(m);
    return ownWaiting() + int(inbox.size() + inboxStates.size()) + writerWaiting;
  }
  bool keeping() {
    const std::lock_guard lock(m);
    return keepDays > 0;
  }

  void noteWaiting() {
    if (!oldestWaiting.isValid()) oldestWaiting.start();
    while (ownWaiting() > kMaxWaiting && !records.isEmpty())
      records.removeFirst();
    while (ownWaiting() > kMaxWaiting && !states.isEmpty())
      states.removeFirst();
  }

  // The writer's thread: each hand-over tried at once, what failed again when its time comes.
  void run() {
    std::unique_lock lock(m);
    for (;;) {
      if (stop)
        return;
      const bool retryDue = w.waiting() > 0 && w.mayTry();
      if (handed == tried && !retryDue) {
        if (w.waiting() > 0)
          cv.wait_for(lock, std::chrono::milliseconds(w.msUntilRetry()));
        else
          cv.wait(lock);
        continue;
      }
      const quint64 upTo = handed;
      takeInbox();
      lock.unlock();
      w.attempt(false);
      lock.lock();
      tried = upTo;
      writerWaiting = w.waiting();
      news += std::exchange(w.news, {});
      cv.notify_all();
    }
  }

  // Under m: what was handed over joins what the writer has, with the owner's day, setting
  // and patience.
  void takeInbox() {
    w.records += std::exchange(inbox, {});
    w.states += std::exchange(inboxStates, {});
    w.today = today;
    w.keepDays = keepDays;
    w.patience = patience;
    w.bound();
  }
  QDate today;  // under m: the owner's day at the last hand-over

  // What was recorded so far goes to the writer; with wait, until the writer has tried it
  // (one try at the most, with its short wait for a reader of the file).
  void handOver(bool wait) {
    std::unique_lock lock(m);
    inbox += std::exchange(records, {});
    inboxStates += std::exchange(states, {});
    oldestWaiting.invalidate();
    today = now().date();
    ++handed;
    if (!thread.joinable()) {
      // Qt finds its SQLite driver here, not on the writer's thread: finding it matches file
      // names with a regular expression, whose per-thread state a MinGW thread cannot end
      // with (the process dies as the thread ends).
      QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
      thread = std::thread([this] { run(); });
    }
    cv.notify_all();
    if (wait)
      cv.wait(lock, [&] { return tried == handed; });
  }

  void tellNews() {
    QStringList said;
    {
      const std::lock_guard lock(m);
      said = std::exchange(news, {});
    }
    if (onTrouble && *onTrouble)
      for (const QString& text : said)
        (*onTrouble)(text);
  }

  // The writer's thread ends; what waits anywhere gets one last try, on this thread.
  void finish() {
    if (thread.joinable()) {
      {
        const std::lock_guard lock(m);
        stop = true;
      }
      cv.notify_all();
      thread.join();
    }
    inbox += std::exchange(records, {});
    inboxStates += std::exchange(states, {});
    today = now().date();
    takeInbox();
    w.attempt(true);
  }
};

SendHistory::SendHistory(const QString& path) : d(std::make_unique<Impl>()) {
  d->w.path = path;
  d->onTrouble = &onTrouble;
}

SendHistory::~SendHistory() {
  // What waits gets one last try; a file that cannot take it loses it, as a crash would.
  d->onTrouble = nullptr;
  d->finish();
}

QString SendHistory::defaultPath() {
  return QDir(AppPaths::executableDir()).filePath(QStringLiteral("Ulakhan.History.db"));
}

std::optional<int> SendHistory::keepDaysOf(const QString& settingText) {
  const QString t = settingText.trimmed();
  if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return std::nullopt;
  bool ok = false;
  const int days = t.toInt(&ok);
  if (!ok || days > 36500) return std::nullopt;
  return days;
}

QString SendHistory::path() const { return d->w.path; }
void SendHistory::setQueue(const QString& queueId) { d->queue = queueId; }
void SendHistory::setPatience(const Patience& p) {
  const std::lock_guard lock(d->m);
  d->patience = p;
}
void SendHistory::setKeepDays(int days) {
  const std::lock_guard lock(d->m);
  d->keepDays = std::max(0, days);
}

void SendHistory::beginPass() {
  d->base = Clock::now();
  d->steady.start();
}

QDateTime SendHistory::now() const { return d->now(); }

void SendHistory::recordSent(const Sent& s) {
  if (!d->keeping()) return;
  const QDateTime sent = d->now();
  d->records.append({d->queue, s, sent.toMSecsSinceEpoch(), s.day.isValid() ? s.day : sent.date(),
                     s.queued.isValid() ? std::optional<qint64>(s.queued.toMSecsSinceEpoch()) : std::nullopt});
  d->noteWaiting();
}

void SendHistory::recordDelivery(const QString& key, const QString& operatorId, const QString& state) {
  if (state.trimmed().isEmpty() || !d->keeping()) return;
  d->states.append({d->queue, key, operatorId, state, d->now().toMSecsSinceEpoch()});
  d->noteWaiting();
}

bool SendHistory::flushDue() {
  d->tellNews();
  if (d->ownWaiting() == 0) return false;
  return d->ownWaiting() >= kFlushCount || d->oldestWaiting.elapsed() >= kFlushAgeMs;
}

void SendHistory::flushLater() {
  d->handOver(false);
  d->tellNews();
}

void SendHistory::flush() {
  d->handOver(true);
  d->tellNews();
}

int SendHistory::waiting() const { return d->waiting(); }

// ---------------------------------------------------------------------------------------------

struct SendHistory::Reader::Impl {
  std::unique_ptr<Connection> c;
  qint64 queue = -1;
  QDate coveredFrom;

  [[noreturn]] static void fail(const QString& path, const QString& cause) {
    throw EException(QStringLiteral("Gönderim geçmişi (%1) okunamadı: %2").arg(QDir::toNativeSeparators(path), cause));
  }

  QVariantList range(const QDate& from, const QDate& to) const { return {queue, dayText(from), dayText(to)}; }
};

SendHistory::Reader::Reader(const QString& path, const QString& queueId) : d(std::make_unique<Impl>()) {
  if (!QFileInfo(path).isFile())
    return;
  try {
    d->c = std::make_unique<Connection>(path, kReaderBusyMs, false);
    QSqlQuery t = d->c->run(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                                           "('queues','sends','totals','waits')"));
    if (!t.next() || t.value(0).toInt() != 4)
      return;  // a file made but never written
    t.finish();
    QSqlQuery q = d->c->run(QStringLiteral("SELECT id, since, keptfrom FROM queues WHERE queue=?"), {queueId});
    if (!q.next())
      return;
    d->queue = q.value(0).toLongLong();
    const QDate since = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong()).date();
    const QDate kept = QDate::fromString(q.value(2).toString(), Qt::ISODate);
    d->coveredFrom = kept.isValid() ? std::max(since, kept) : since;
  } catch (const Failure& f) {
    Impl::fail(path, f.cause);
  }
}

SendHistory::Reader::~Reader() = default;

QDate SendHistory::Reader::coveredFrom() const { return d->coveredFrom; }

QList<SendHistory::Reader::Total> SendHistory::Reader::totals(const QDate& from, const QDate& to) {
  QList<Total> out;
  if (d->queue < 0) return out;
  try {
    QSqlQuery q = d->c->run(QStringLiteral("SELECT day, kind, provider, outcome, messages, parts, resent FROM totals "
                                           "WHERE queue=? AND day>=? AND day<=?"),
                            d->range(from, to));
    while (q.next())
      out.append({QDate::fromString(q.value(0).toString(), Qt::ISODate), q.value(1).toString(), q.value(2).toString(),
                  Outcome(q.value(3).toInt()), q.value(4).toLongLong(), q.value(5).toLongLong(),
                  q.value(6).toLongLong()});
  } catch (const Failure& f) {
    Impl::fail(d->c->db().databaseName(), f.cause);
  }
  return out;
}

QList<SendHistory::Reader::Wait> SendHistory::Reader::waits(const QDate& from, const QDate& to) {
  QList<Wait> out;
  if (d->queue < 0) return out;
  try {
    // A row per day, kind, provider and measure with its "seconds:messages" pairs: a month
    // of timed messages holds a hundred thousand such pairs, and rows cost far more to read.
    QSqlQuery q = d->c->run(QStringLiteral("SELECT day, kind, provider, measure, group_concat(seconds || ':' || messages) "
                                           "FROM waits WHERE queue=? AND day>=? AND day<=? "
                                           "GROUP BY day, kind, provider, measure"),
                            d->range(from, to));
    while (q.next()) {
      Wait w{QDate::fromString(q.value(0).toString(), Qt::ISODate), q.value(1).toString(), q.value(2).toString(),
             Measure(q.value(3).toInt()), 0, 0};
      const QString pairs = q.value(4).toString();
      for (const QStringView pair : QStringView(pairs).split(u',')) {
        const qsizetype colon = pair.indexOf(u':');
        if (colon < 0) continue;
        w.seconds = pair.left(colon).toLongLong();
        w.messages = pair.mid(colon + 1).toLongLong();
        out.append(w);
      }
    }
  } catch (const Failure& f) {
    Impl::fail(d->c->db().databaseName(), f.cause);
  }
  return out;
}

QList<SendHistory::Reader::Total> SendHistory::Reader::awaitedAfter(const QDateTime& since, const QDate& from,
                                                                    const QDate& to) {
  QList<Total> out;
  if (d->queue < 0) return out;
  try {
    // A row dated after since lies on since's day or later: only those days are walked.
    const QDate first = std::max(from, since.date());
    if (first > to)
      return out;
    QSqlQuery q = d->c->run(
        QStringLiteral("SELECT day, kind, provider, COUNT(*) FROM sends INDEXED BY sends_day WHERE queue=? AND "
                       "day>=? AND day<=? AND outcome=0 AND COALESCE(queued, sent)>? GROUP BY day, kind, provider"),
        {d->queue, dayText(first), dayText(to), since.toMSecsSinceEpoch()});
    while (q.next())
      out.append({QDate::fromString(q.value(0).toString(), Qt::ISODate), q.value(1).toString(), q.value(2).toString(),
                  Outcome::NoStateYet, q.value(3).toLongLong(), 0, 0});
  } catch (const Failure& f) {
    Impl::fail(d->c->db().databaseName(), f.cause);
  }
  return out;
}

QSet<QString> SendHistory::Reader::keysOf(const QDate& day) {
  QSet<QString> out;
  if (d->queue < 0) return out;
  try {
    QSqlQuery q = d->c->run(QStringLiteral("SELECT rowkey FROM sends WHERE queue=? AND day=?"), {d->queue, dayText(day)});
    while (q.next()) out.insert(q.value(0).toString());
  } catch (const Failure& f) {
    Impl::fail(d->c->db().databaseName(), f.cause);
  }
  return out;
}
