#pragma once
// What the files of the send pass share: the sender's state and the scopes its operations
// run in. Private to sending/.
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "data/Dataset.h"
#include "data/JobsRun.h"
#include "data/QueueLock.h"
#include "data/TFDM.h"
#include "gateways/httppost/URLPostSMS.h"
#include "platform/HttpClient.h"
#include "sending/Operator.h"
#include "sending/Outbox.h"
#include "sending/ProviderCalls.h"
#include "sending/SendHistory.h"
#include "sending/SendRules.h"
#include "sending/TSender.h"
#include "settings/Settings.h"

namespace tsender {

inline const QString kNoRows = QStringLiteral(" : Gönderilecek Kayıt Bulunumadı");
inline const QString kOtherSender = QStringLiteral(
    " : Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı.");
inline const QString kLogInsert = QStringLiteral(
    "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES  (?,?,?,?,?,?,?)");

// One unsent row as the pass read it.
struct QueueRow {
  QVariant key;
  QString phone;
  QString text;
  QString rowId;  // TTMesaj: the ID column as text
  QString kind;   // SMSTUR, where the table has it (NULL reads as empty text)
  int rank = 0;   // its place in the priority list (the list's length: not listed)
  QVariant dated; // the date column as read, where the table has it
};

// Counts a pass or a check as running for its whole scope; the last one out says so.
class Running {
 public:
  Running(TSender& s, int& counter) : m_sender(s), m_counter(counter) { ++m_counter; }
  ~Running() {
    if (--m_counter == 0)
      Q_EMIT m_sender.idle();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  TSender& m_sender;
  int& m_counter;
};

}  // namespace tsender

struct TSender::Impl {
  TFDM& dm;
  Operator& op;
  HttpClient ht;
  int rowPauseOverride = -1;  // tests and benchmarks; else "Gönderim Arası Bekleme (ms)"
  int formPostTimeoutMs = 5000;
  bool inBatch = false;
  int running = 0;  // passes and status checks under way (nested ones included)
  bool checking = false;       // a status check is under way
  bool stopRequested = false;  // the program is closing: no new row, no new tick
  Dataset statusRows{QStringLiteral("qDurum")};
  QueueLock queueLock;
  std::unique_ptr<Outbox> outbox;
  QStringList queueNames;  // what the journal's queue id was made of
  QString queueId;         // and the id itself
  std::unique_ptr<SendHistory> sendHistory;
  // Whether the journal may hold entries whose database writes are not done. Only a copy
  // that holds the queue's lock writes them, so after one complete recovery only this
  // copy's own failures (or a leftover met in the walk) can add any: an idle tick then
  // costs no journal read.
  bool mayHavePending = true;
  // Messages held back in the journal for the operator (-1: not counted yet this run).
  int heldCount = -1;
  // The status check's flag column, once looked up (the table's columns are read once).
  QString statusFlag;
  // Scopes holding the queue lock; while any does, boxes wait (nobody holds the queue while a
  // box waits for a click).
  int turns = 0;
  QStringList laterMessages;
  // Rows already reported as unsendable this run, so each is told once.
  QSet<QString> reportedRows;
  // The refusal last told in a box, so a provider that keeps refusing is told once.
  QString lastRefusalTold;
  // A priority list over a queue table without the kind column is told once a run.
  bool toldNoKindColumn = false;

  Impl(TFDM& dm_, Operator& op_) : dm(dm_), op(op_), queueLock(dm_) {}

  QString iniFile() const { return dm.SettingsPath.isEmpty() ? settingsFilePath() : dm.SettingsPath; }
  QString setting(const IniKey& k) const { return ReadIniValue(iniFile(), k); }
  ProviderAccount account() const { return providercalls::accountOf(dm); }

  // The message's own id: JOBID of the job a jobs run ends on.
  QString currentJobId() const { return jobsMessageId(dm); }

  QString urlPostSMS(const QList<HttpClient::Field>& Parameters) {
    return httppost::URLPostSMS(ht, setting(ini::PostUrl), Parameters, formPostTimeoutMs);
  }

  // A box now, or, while the queue lock is held, once it is given back.
  void say(const QString& text) {
    if (turns > 0)
      laterMessages << text;
    else
      op.showMessage(text);
  }
  void sayLater() {
    const QStringList texts = std::exchange(laterMessages, {});
    for (const QString& t : texts)
      op.showMessage(t);
  }

  // The journal of this queue (opened on first use, beside the program).
  Outbox& journal();
  // The send history of this queue (beside the program; its file opened only to write).
  SendHistory& history();
  SendHistory& historyFile();  // not yet told the queue
  // A sent message, as the history keeps it; a delivery state the status check stored.
  void recordSent(sendrules::SendProvider provider, const tsender::QueueRow& row, int resends,
                  const providercalls::SendAnswer& answer, bool refused);
  void recordDelivery(const QString& key, const QString& operatorId, const QString& state);

  // A use of the journal outside a turn: the file is closed again after it, so others may
  // open it.
  auto journalUse() {
    return qScopeGuard([this] {
      if (turns == 0 && outbox)
        outbox->close();
    });
  }

  bool archiveShown() const { return dm.selectedTab && dm.selectedTab() != 0; }
  bool jobsActive();
  // Whether a tick may find anything to do; false only when it surely would not.
  bool mayHaveWork(sendrules::StatusProvider status);

  // The unsent rows, in the order the database gives them.
  QList<tsender::QueueRow> readQueue(sendrules::SendProvider provider);
  // Which columns the pass reads of a queue row beside key, phone and text: ID for TTMesaj,
  // and the kind (the priority list, the send history) and the date (the send history) where
  // the table has them.
  struct RowColumns {
    bool id = false, kind = false, date = false;
  };
  RowColumns rowColumns(sendrules::SendProvider provider);
  QString queueColumns(const RowColumns& c) const;
  tsender::QueueRow queueRow(const QVariantList& r, const RowColumns& c) const;
  // Urgent rows queued since the batch began (keys not in known) go into rows from next on,
  // by their rank; returns how many.
  int lookForUrgent(sendrules::SendProvider provider, const sendrules::KindPriority& priority,
                    QList<tsender::QueueRow>& rows, qsizetype next, QSet<QString>& known);
  // The pause after each row: the setting, read at the start of a batch and at each look.
  int rowPause() const;
  // Finishes the database writes of messages the provider took in an earlier pass.
  void recoverPending();
  // Journal entries of rows that are no longer unsent go; held rows are counted.
  void sweepJournal(const QList<tsender::QueueRow>& rows);
  enum class RowResult { Sent, Refused, NotSent };
  // answer: what the provider said, for a refusal's report.
  RowResult sendRow(sendrules::SendProvider provider, const tsender::QueueRow& row, QString* answerText);
  // The answer, the flag (and date) and the LOG line of one row, in one transaction.
  void markSent(const providercalls::SendAnswer& answer, const QString& key);
  bool stillUnsent(const QString& key);
  // Whether the entry's row still holds the message the entry is about (same phone and text).
  bool rowHolds(const Outbox::Entry& e);
  // Declared lengths of the queue table's columns, read once for the table: answers longer
  // than their column are cut rather than refused by the server.
  QString lengthsOf;
  QHash<QString, int> lengths;
  void loadColumns();
  int columnLength(const QString& column);
  bool hasColumn(const QString& column);
  void sendPass(TSender& s);
  void statusCheck();
  // The list shows the queue as the pass left it; then the error that ended the pass, if
  // one did (a failing read of the list then says nothing new).
  void refreshList(std::exception_ptr failure) {
    try {
      op.refreshList();
    } catch (...) {
      if (!failure)
        throw;
    }
    if (failure)
      std::rethrow_exception(failure);
  }
  void showHeld() {
    if (heldCount >= 0)
      op.setHeldBack(heldCount);
  }
  // The timer runs while the toggle is down; a period of 0 never fires, so it is not started.
  void armTimer(TSender& s);
  // The toggle's caption and the progress bar after the timer was started or stopped.
  void showScanState(TSender& s);
  // Releases the toggle and stops the timer: scanning is off, and shown so.
  void stopScanning(TSender& s);
};

// Holds the queue lock for a scope, when it could be had. When the outermost turn ends the
// journal is closed (others may open it) and the boxes raised meanwhile may be shown.
class TSender::Turn {
 public:
  explicit Turn(Impl& d) : m_d(d), m_held(d.queueLock.tryAcquire()) { ++m_d.turns; }
  ~Turn() {
    if (m_held)
      m_d.queueLock.release();
    if (--m_d.turns == 0 && m_d.outbox)
      m_d.outbox->close();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  bool held() const { return m_held; }

 private:
  Impl& m_d;
  bool m_held;
};
