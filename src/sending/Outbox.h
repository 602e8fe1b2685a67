#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The local record of provider calls, kept in an SQLite file beside the program with durable
// (synchronous) writes: an entry goes in before each provider call and takes the call's
// outcome after it. It is what keeps a message the provider accepted from being sent again
// when its row cannot be marked (the database is locked, read-only, misnamed) or when the
// program dies between the call and the database writes: such a row's writes are repeated,
// never its call. An entry whose call never reported back (the program was killed during the
// call, the reply timed out or could not be read) means the outcome is unknown; that message
// is sent once more, and when the outcome of that resend is unknown too it is held back for
// the operator: never sent again on its own.
//
// Entries belong to one queue (a database and a queue table), so a journal beside a program
// that was pointed at another database is left alone. One per sender; short-lived statements
// on its own connection. The file is open only while it is used (a pass, a command): in
// between, another copy or a command line may open it. It is opened without shared memory,
// so nothing another program does to the file can bring this one down with a signal. Every
// method raises EException when the journal cannot be read or written: no message goes out
// without its entry.
class Outbox final {
 public:
  enum class State {
    Calling,   // the call is under way, or its outcome is unknown
    Accepted,  // the provider took it; the database writes are not all done
    Marked,    // the row's flag is committed; only its LOG line is left (older journals)
    Held,      // outcome unknown after its resend: waits for the operator
    Released   // the operator allowed one more call
  };

  struct Entry {
    QString key;       // the row's key, as text
    QString phone;
    QString textHash;  // of the message text (hashOf)
    QString provider;
    QDateTime started;
    State state = State::Calling;
    int resends = 0;   // times the message was sent again after an unknown outcome
    // The provider's answer (Accepted and Marked); unset where the provider gives none.
    std::optional<QString> operatorId;
    std::optional<QString> sonuc;
  };

  // The journal file; created with its folder on first use, readable by its owner only.
  explicit Outbox(const QString& path);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  QString path() const;
  // Ulakhan.Outbox.db beside the program, where the send pass keeps it.
  static QString defaultPath();

  // Entries from here on belong to this queue.
  void setQueue(const QString& queueId);
  // A queue's identity: the connection string, the queue table and its key column.
  static QString queueIdOf(const QString& connectionString, const QString& table,
                           const QString& keyColumn);
  static QString hashOf(const QString& messageText);

  // Before a pass sends: the journal is still the file this object began with (not deleted
  // or replaced meanwhile, which would lose what it knows) and can be written. Raises
  // EException saying which, in words the operator can act on.
  void checkUsable();
  // Ends a use: the file is closed so that others may open it. The next call opens it again.
  void close();

  std::optional<Entry> find(const QString& key);
  // Entries whose provider call succeeded and whose database writes are not all done.
  QList<Entry> pending();
  // Messages held back for the operator, oldest first.
  QList<Entry> held();
  // Every entry of this queue.
  QList<Entry> all();

  // Before a provider call. An entry of the same message still in Calling (or Released by the
  // operator) means this call is a resend, counted and recorded. Returns the entry as stored.
  Entry begin(const QString& key, const QString& phone, const QString& textHash,
              const QString& provider, const QDateTime& now);
  // The same, with the entry find(key) gave just before (saves reading it again).
  Entry begin(const QString& key, const QString& phone, const QString& textHash,
              const QString& provider, const QDateTime& now, const std::optional<Entry>& earlier);
  // The provider took the message; its answer, for the database writes. Unsynced, the record
  // survives the program's death but maybe not a power loss: enough while the row's own
  // commit follows at once, since that commit, once durable, keeps the message from being
  // sent again by itself (and a power loss before it counts as one during the call: at most
  // one resend). Synced when the row could not be written, so the record is all there is.
  enum class Durability { Unsynced, Synced };
  void accepted(const QString& key, const std::optional<QString>& operatorId,
                const std::optional<QString>& sonuc, Durability durability = Durability::Synced);
  // The outcome of a resend is unknown too: no pass sends it again.
  void hold(const QString& key);
  // The operator allows one more call of a held message. False when none is held by key.
  bool release(const QString& key);
  // Done (or the provider refused and nothing went out): the entry goes. Not synced to disk at
  // once: a lost clear only makes the next pass look at the row again.
  void clear(const QString& key);

  // Resends recorded for this queue since the journal was made (oldest first).
  QList<Entry> resends();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
