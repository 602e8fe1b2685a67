#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The send history: one record per message the program sent (its queue, key, masked phone,
// kind, provider, when it was queued and sent, the provider's answer, and the first delivery
// state with the time it came), kept in Ulakhan.History.db beside the program for the days
// the settings say, so the reports can tell who sent what and how long it took.
//
// It is not the outbox journal and never stands in the way of sending: records wait in
// memory and are written a batch at a time (at the end of a pass, and every few seconds or
// couple of hundred records within a long one) by a thread of its own, on a connection opened
// for that write and closed after it, with no disk sync of their own per message. A file that is deleted, made
// read-only, locked by another program or on a full disk only keeps records waiting (up to a
// limit, then the oldest go); one message says so through onTrouble, and another (empty)
// when writing works again. A crash loses what was waiting: at most the last few seconds of
// records. Nothing here raises.
//
// Beside each record the file keeps running totals per day, kind, provider and outcome, and
// counts of each duration in seconds, updated in the same transactions, so a report over a
// million messages reads a few thousand rows. One per sender; its methods are called from one
// thread, the writer's work and its trouble are told back on that thread.
class SendHistory final {
 public:
  // How a message fared, as far as the history knows. Stored: the numbers never change.
  enum class Outcome {
    NoStateYet = 0,   // accepted with an id; no delivery state came yet
    Delivered = 1,
    Undelivered = 2,
    Unreadable = 3,   // a state came that says nothing we can read
    Refused = 4,      // the provider refused it when it was sent
    NoReport = 5,     // accepted without an id: no delivery state will come
  };
  // The durations kept per second.
  enum class Measure { QueuedToSent = 0, SentToDelivered = 1 };

  // One message the provider answered.
  struct Sent {
    QString key;                        // the row's key, as the journal names it
    QString phone;                      // as in the row; stored masked
    QString kind;                       // SMSTUR; empty for none
    QString provider;                   // the provider that took the call
    QDateTime queued;                   // the row's date before the send; invalid when none
    QDate day;                          // the local day the row is dated by after the send
    std::optional<QString> operatorId;  // OPERATORSMSID, where the provider gave one
    std::optional<QString> answer;      // SONUC
    bool refused = false;
    int resends = 0;                    // sends before this one whose outcome was unknown
    int parts = 1;                      // SMS parts of its text
  };

  explicit SendHistory(const QString& path);
  ~SendHistory();
  SendHistory(const SendHistory&) = delete;
  SendHistory& operator=(const SendHistory&) = delete;

  // Ulakhan.History.db beside the program.
  static QString defaultPath();
  // The days a setting's text asks to keep: a whole number from 0 (keep nothing) to 36500.
  static std::optional<int> keepDaysOf(const QString& settingText);
  static constexpr int kDefaultKeepDays = 400;
  QString path() const;

  // Records from here on belong to this queue (as Outbox::queueIdOf names it).
  void setQueue(const QString& queueId);
  // Records older than this many days go at the next write (and once a day after); 0 keeps
  // nothing and records nothing.
  void setKeepDays(int days);

  // Times of records run on one clock from a pass's start: the system clock read then, plus
  // the time elapsed since, so a clock set back or forward during a batch leaves its
  // durations whole. now() is that clock (the system clock before the first pass).
  void beginPass();
  QDateTime now() const;

  // The message was sent (now()); the record waits for the next write.
  void recordSent(const Sent& s);
  // The first delivery state of a sent message arrived (now()); empty states are none.
  void recordDelivery(const QString& key, const QString& operatorId, const QString& state);

  // Whether records have waited long enough, or are many enough, to be written within a pass.
  bool flushDue();
  // Hands what waits to the writer's thread, which writes it while the pass goes on.
  void flushLater();
  // The same, and waits until the writer has tried it (one try: it never waits long for the
  // file). Never raises.
  void flush();
  // Records and states waiting to be written.
  int waiting() const;

  // How long another program may hold the file before that is told, and the wait before the
  // next try after a failed write (doubled each time up to the last); tests shorten them.
  struct Patience {
    qint64 busyQuietMs = 30000;
    qint64 retryFirstMs = 5000;
    qint64 retryMaxMs = 60000;
  };
  void setPatience(const Patience& p);

  // Told the trouble when writing first fails (the file deleted, unwritable, locked, the
  // disk full), and an empty text when it works again.
  std::function<void(const QString& text)> onTrouble;

  // Reads a history file for the reports. Opened once, for the length of one report; others
  // (a sender's write) wait for it or try again later.
  class Reader final {
   public:
    // Raises EException when the file exists and cannot be read.
    Reader(const QString& path, const QString& queueId);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The first local day from which every message this queue sent is meant to be here: the
    // day the history began for the queue, or the first day still kept. Invalid when the
    // history holds nothing of the queue.
    QDate coveredFrom() const;

    struct Total {
      QDate day;
      QString kind, provider;
      Outcome outcome = Outcome::NoStateYet;
      qint64 messages = 0, parts = 0, resent = 0;
    };
    QList<Total> totals(const QDate& from, const QDate& to);
    struct Wait {
      QDate day;
      QString kind, provider;
      Measure measure = Measure::QueuedToSent;
      qint64 seconds = 0, messages = 0;
    };
    QList<Wait> waits(const QDate& from, const QDate& to);
    // Messages still without a delivery state whose row is dated after since (the status
    // check still asks about them), per day, kind and provider.
    QList<Total> awaitedAfter(const QDateTime& since, const QDate& from, const QDate& to);
    // The keys of the records of a day.
    QSet<QString> keysOf(const QDate& day);

   private:
    struct Impl;
    std::unique_ptr<Impl> d;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
