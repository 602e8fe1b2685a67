#include "sending/Outbox.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "data/EException.h"
#include "platform/AppPaths.h"
#include "platform/FileIdentity.h"
#include "platform/FileOwner.h"

namespace {

QAtomicInt g_outboxCounter;

// Resend records older than this are dropped when the journal opens: they only explain
// duplicates the operator may still ask about.
constexpr int kResendKeepDays = 90;

// How long a call waits for another copy (or a command) that has the journal open.
constexpr int kBusyWaitMs = 10000;

const char* stateName(Outbox::State s) {
  switch (s) {
    case Outbox::State::Calling: return "calling";
    case Outbox::State::Accepted: return "accepted";
    case Outbox::State::Marked: return "marked";
    case Outbox::State::Held: return "held";
    case Outbox::State::Released: return "released";
  }
  return "calling";
}

Outbox::State stateOf(const QString& name) {
  if (name == QLatin1String("accepted")) return Outbox::State::Accepted;
  if (name == QLatin1String("marked")) return Outbox::State::Marked;
  if (name == QLatin1String("held")) return Outbox::State::Held;
  if (name == QLatin1String("released")) return Outbox::State::Released;
  return Outbox::State::Calling;
}

QVariant optionalText(const std::optional<QString>& v) {
  if (!v) return QVariant(QMetaType::fromType<QString>());  // NULL: the provider gave none
  return v->isNull() ? QStringLiteral("") : *v;
}

std::optional<QString> readOptional(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

}  // namespace

struct Outbox::Impl {
  QString path;
  QString connName;
  QString queue;
  bool opened = false;
  bool trimmed = false;     // old resend records dropped (once a run)
  bool synced = true;       // commits reach the disk before they return (synchronous=FULL)
  FileIdentity identity;    // the file this object began with
  // Statements prepared once per opening: a sent message runs the same few every time.
  QHash<QString, QSqlQuery> prepared;

  [[noreturn]] void fail(const QString& what, const QString& cause) const {
    throw EException(QStringLiteral("Gönderim kaydı (%1) %2: %3")
                         .arg(QDir::toNativeSeparators(path), what, cause));
  }

  QString folder() const { return QFileInfo(path).absolutePath(); }

  // The file is the one this object began with and may be written.
  void check() {
    const FileIdentity now = fileIdentity(path);
    if (identity.valid && now != identity)
      fail(QStringLiteral("kullanılamıyor"),
           now.valid ? QStringLiteral("program çalışırken dosya değiştirilmiş; içindekiler bu "
                                      "dosyada değil. Gönderim durduruldu: Ulakhan'ı yeniden "
                                      "başlatınız.")
                     : QStringLiteral("program çalışırken dosya silinmiş; gönderilmiş mesajların "
                                      "kaydı kayboldu. Gönderim durduruldu: Ulakhan'ı yeniden "
                                      "başlatınız."));
    if (now.valid && (!writableByMe(path) || !writableByMe(folder())))
      fail(QStringLiteral("yazılamıyor"),
           QStringLiteral("dosyaya ya da klasörüne yazma izni yok. Gönderim durduruldu; izni "
                          "düzeltince kendiliğinden sürer."));
  }

  QSqlDatabase db() {
    if (opened) return QSqlDatabase::database(connName, false);
    const bool hadFolder = QFileInfo(folder()).isDir();
    if (!QDir().mkpath(folder()))
      fail(QStringLiteral("açılamadı"), QStringLiteral("klasör oluşturulamadı"));
    if (!hadFolder)
      fileowner::adoptFolderOwner(folder());
    check();
    // Phone numbers: the owner's alone, whatever the umask.
    if (!createPrivateFile(path))
      fail(QStringLiteral("açılamadı"), QStringLiteral("dosya oluşturulamadı"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
    if (!db.open()) {
      const QString cause = db.lastError().text();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(connName);
      fail(QStringLiteral("açılamadı"), cause);
    }
    opened = true;
    synced = true;
    if (!identity.valid)
      identity = fileIdentity(path);
    try {
      // Exclusive before the first access: the write-ahead log then keeps its index in this
      // process's memory instead of a file mapped into it, which another program could
      // truncate under us (a bus error). Others wait while it is open; it is open only for
      // the length of a use.
      run(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
      // Every durable write reaches the disk before the provider call it records goes out,
      // at one sync per commit.
      run(QStringLiteral("PRAGMA journal_mode=WAL"));
      run(QStringLiteral("PRAGMA synchronous=FULL"));
      run(QStringLiteral(
          "CREATE TABLE IF NOT EXISTS outbox (queue TEXT NOT NULL, rowkey TEXT NOT NULL, "
          "phone TEXT NOT NULL, texthash TEXT NOT NULL, provider TEXT NOT NULL, "
          "started TEXT NOT NULL, state TEXT NOT NULL, resends INTEGER NOT NULL DEFAULT 0, "
          "operatorid TEXT, sonuc TEXT, PRIMARY KEY (queue, rowkey))"));
      run(QStringLiteral(
          "CREATE TABLE IF NOT EXISTS resends (queue TEXT NOT NULL, rowkey TEXT NOT NULL, "
          "phone TEXT NOT NULL, texthash TEXT NOT NULL, provider TEXT NOT NULL, "
          "at TEXT NOT NULL, resends INTEGER NOT NULL)"));
      if (!trimmed) {
        run(QStringLiteral("DELETE FROM resends WHERE at < ?"),
            {QDateTime::currentDateTime().addDays(-kResendKeepDays).toString(Qt::ISODateWithMs)});
        trimmed = true;
      }
    } catch (...) {
      closeConnection();
      throw;
    }
    return QSqlDatabase::database(connName, false);
  }

  void closeConnection() {
    if (!opened) return;
    prepared.clear();
    {
      QSqlDatabase db = QSqlDatabase::database(connName, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(connName);
    opened = false;
  }

  // Whether the next commits wait for the disk. Only what must survive a power loss does: an
  // entry before its call goes out, a message held back, the operator's release. The others
  // run NORMAL, not OFF: in WAL mode their commits still wait for nothing, but a checkpoint
  // (at a close, or when the log grows) syncs the file, so what was synced before stays.
  void setSynced(bool on) {
    if (opened && synced == on)
      return;
    db();
    run(on ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
    synced = on;
  }

  // A statement whose rows (or count) the caller reads; see each().
  QSqlQuery query(const QString& sql, const QVariantList& binds = {}) {
    const QSqlDatabase c = db();
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
      QSqlQuery q(c);
      q.setForwardOnly(true);
      if (!q.prepare(sql)) fail(QStringLiteral("okunamadı"), q.lastError().text());
      it = prepared.insert(sql, q);
    }
    QSqlQuery& q = *it;
    q.finish();  // what an earlier use left unread
    for (qsizetype i = 0; i < binds.size(); ++i) q.bindValue(int(i), binds[i]);
    if (!q.exec()) {
      const QString cause = q.lastError().text();
      prepared.erase(it);
      fail(QStringLiteral("yazılamadı"), cause);
    }
    return q;
  }
  // A statement whose rows nobody reads (a pragma's answer included), let go at once.
  void run(const QString& sql, const QVariantList& binds = {}) { query(sql, binds).finish(); }
  // Reads every row of a statement run by query(), then lets it go: a prepared statement left
  // open would keep a transaction from committing.
  template <typename Fn>
  void each(QSqlQuery q, Fn fn) {
    while (q.next()) fn(q);
    q.finish();
  }

  Entry entryOf(const QSqlQuery& q) const {
    Entry e;
    e.key = q.value(0).toString();
    e.phone = q.value(1).toString();
    e.textHash = q.value(2).toString();
    e.provider = q.value(3).toString();
    e.started = QDateTime::fromString(q.value(4).toString(), Qt::ISODateWithMs);
    e.state = stateOf(q.value(5).toString());
    e.resends = q.value(6).toInt();
    e.operatorId = readOptional(q.value(7));
    e.sonuc = readOptional(q.value(8));
    return e;
  }

  QList<Entry> entries(const QString& where, const QVariantList& binds) {
    QSqlQuery q = query(QStringLiteral("SELECT ") + columns() + QStringLiteral(" FROM outbox WHERE queue=?") +
                          where + QStringLiteral(" ORDER BY started"),
                      QVariantList{queue} + binds);
    QList<Entry> out;
    each(q, [&](const QSqlQuery& r) { out.append(entryOf(r)); });
    return out;
  }

  static QString columns() {
    return QStringLiteral(
        "rowkey, phone, texthash, provider, started, state, resends, operatorid, sonuc");
  }
};

QString Outbox::defaultPath() {
  return QDir(AppPaths::executableDir()).filePath(QStringLiteral("Ulakhan.Outbox.db"));
}

Outbox::Outbox(const QString& path) : d(std::make_unique<Impl>()) {
  d->path = path;
  d->connName = QStringLiteral("Ulakhan-Outbox-%1").arg(g_outboxCounter.fetchAndAddRelaxed(1));
}

Outbox::~Outbox() { d->closeConnection(); }

QString Outbox::path() const { return d->path; }

void Outbox::setQueue(const QString& queueId) { d->queue = queueId; }

QString Outbox::queueIdOf(const QString& connectionString, const QString& table,
                          const QString& keyColumn) {
  // Hashed: the connection string may hold a password, which has no place in this file.
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(connectionString.toUtf8());
  h.addData(QByteArrayView("\n"));
  h.addData(table.toUpper().toUtf8());
  h.addData(QByteArrayView("\n"));
  h.addData(keyColumn.toUpper().toUtf8());
  return QString::fromLatin1(h.result().toHex().left(32));
}

QString Outbox::hashOf(const QString& messageText) {
  return QString::fromLatin1(
      QCryptographicHash::hash(messageText.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

void Outbox::checkUsable() {
  d->check();
  d->db();
}

void Outbox::close() { d->closeConnection(); }

std::optional<Outbox::Entry> Outbox::find(const QString& key) {
  const QList<Entry> found = d->entries(QStringLiteral(" AND rowkey=?"), {key});
  if (found.isEmpty()) return std::nullopt;
  return found.first();
}

QList<Outbox::Entry> Outbox::pending() {
  return d->entries(QStringLiteral(" AND state IN ('accepted','marked')"), {});
}

QList<Outbox::Entry> Outbox::held() { return d->entries(QStringLiteral(" AND state='held'"), {}); }

QList<Outbox::Entry> Outbox::all() { return d->entries(QString(), {}); }

Outbox::Entry Outbox::begin(const QString& key, const QString& phone, const QString& textHash,
                            const QString& provider, const QDateTime& now) {
  return begin(key, phone, textHash, provider, now, find(key));
}

Outbox::Entry Outbox::begin(const QString& key, const QString& phone, const QString& textHash,
                            const QString& provider, const QDateTime& now,
                            const std::optional<Entry>& earlier) {
  Entry e;
  e.key = key;
  e.phone = phone;
  e.textHash = textHash;
  e.provider = provider;
  e.started = now;
  e.state = State::Calling;
  // Only an unfinished call of this very message (or one the operator released) makes this
  // one a resend; an entry left by another message under a reused key is replaced.
  if (earlier && (earlier->state == State::Calling || earlier->state == State::Released) &&
      earlier->phone == phone && earlier->textHash == textHash)
    e.resends = earlier->resends + 1;
  QSqlDatabase db = d->db();
  d->setSynced(true);
  const QString insert = QStringLiteral("INSERT OR REPLACE INTO outbox (queue, ") + Impl::columns() +
                         QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,NULL,NULL)");
  const QVariantList values{d->queue, key, phone, textHash, provider, now.toString(Qt::ISODateWithMs),
                            QString::fromLatin1(stateName(State::Calling)), e.resends};
  if (e.resends == 0) {
    d->run(insert, values);  // one statement: atomic by itself
    return e;
  }
  db.transaction();
  try {
    d->run(insert, values);
    if (e.resends > 0)
      d->run(QStringLiteral("INSERT INTO resends (queue, rowkey, phone, texthash, provider, at, "
                            "resends) VALUES (?,?,?,?,?,?,?)"),
             {d->queue, key, phone, textHash, provider, now.toString(Qt::ISODateWithMs),
              e.resends});
    if (!db.commit()) d->fail(QStringLiteral("yazılamadı"), db.lastError().text());
  } catch (...) {
    db.rollback();
    throw;
  }
  return e;
}

void Outbox::accepted(const QString& key, const std::optional<QString>& operatorId,
                      const std::optional<QString>& sonuc, Durability durability) {
  d->setSynced(durability == Durability::Synced);
  d->run(QStringLiteral("UPDATE outbox SET state='accepted', operatorid=?, sonuc=? "
                        "WHERE queue=? AND rowkey=?"),
         {optionalText(operatorId), optionalText(sonuc), d->queue, key});
}

void Outbox::hold(const QString& key) {
  d->setSynced(true);
  d->run(QStringLiteral("UPDATE outbox SET state='held' WHERE queue=? AND rowkey=?"), {d->queue, key});
}

bool Outbox::release(const QString& key) {
  d->setSynced(true);
  QSqlQuery q = d->query(
      QStringLiteral("UPDATE outbox SET state='released' WHERE queue=? AND rowkey=? AND state='held'"),
      {d->queue, key});
  const bool released = q.numRowsAffected() > 0;
  q.finish();
  return released;
}

void Outbox::clear(const QString& key) {
  d->setSynced(false);
  d->run(QStringLiteral("DELETE FROM outbox WHERE queue=? AND rowkey=?"), {d->queue, key});
}

QList<Outbox::Entry> Outbox::resends() {
  QSqlQuery q = d->query(QStringLiteral("SELECT rowkey, phone, texthash, provider, at, 'calling', "
                                      "resends, NULL, NULL FROM resends WHERE queue=? "
                                      "ORDER BY at"),
                       {d->queue});
  QList<Entry> out;
  d->each(q, [&](const QSqlQuery& r) { out.append(d->entryOf(r)); });
  return out;
}
