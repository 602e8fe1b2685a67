#include "sending/TSender.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "data/Dataset.h"
#include "data/EException.h"
#include "data/JobsRun.h"
#include "data/QueueLock.h"
#include "data/SqlError.h"
#include "data/TFDM.h"
#include "data/Utils.h"
#include "gateways/httppost/URLPostSMS.h"
#include "gateways/soap/SoapErrors.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "sending/Operator.h"
#include "sending/Outbox.h"
#include "sending/ProviderCalls.h"
#include "sending/SendRules.h"
#include "sending/WriteCheck.h"
#include "settings/Settings.h"

using providercalls::SendAnswer;
using sendrules::SendProvider;
using sendrules::StatusProvider;

namespace {

const QString kNoRows = QStringLiteral(" : Gönderilecek Kayıt Bulunumadı");
const QString kRefusal = QStringLiteral(
    "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz.");
const QString kLogInsert = QStringLiteral(
    "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES  (?,?,?,?,?,?,?)");
const QString kSonuc = QStringLiteral("SONUC");
const QString kOperatorId = QStringLiteral("OPERATORSMSID");
const QString kResult = QStringLiteral("OPERATORSMSRESULT");
const QString kOtherSender = QStringLiteral(
    " : Bu kuyruktan başka bir Ulakhan gönderim yapıyor; bu tarama atlandı.");
const QString kOutboxFile = QStringLiteral("Ulakhan.Outbox.db");

QString outboxPath() { return QDir(AppPaths::executableDir()).filePath(kOutboxFile); }

}  // namespace

struct TSender::Impl {
  TFDM& dm;
  Operator& op;
  HttpClient ht;
  int rowPauseMs = 500;
  int formPostTimeoutMs = 5000;
  bool inBatch = false;
  int running = 0;  // passes and status checks under way (nested ones included)
  bool queueReset = false;
  bool checking = false;       // a status check is under way
  bool stopRequested = false;  // the program is closing: no new row, no new tick
  Dataset statusRows{QStringLiteral("qDurum")};
  QueueLock queueLock;
  std::unique_ptr<Outbox> outbox;
  QStringList queueNames;  // what the journal's queue id was made of
  // Whether the journal may hold entries whose database writes are not done. Only a copy
  // that holds the queue's lock writes them, so after one complete recovery only this
  // copy's own failures (or a leftover met in the walk) can add any: an idle tick then
  // costs no journal read.
  bool mayHavePending = true;
  // The status check's flag column, once looked up (the table's columns are read once).
  QString statusFlag;

  Impl(TFDM& dm_, Operator& op_) : dm(dm_), op(op_), queueLock(dm_) {}

  QString iniFile() const { return dm.SettingsPath.isEmpty() ? settingsFilePath() : dm.SettingsPath; }
  QString setting(const IniKey& k) const { return ReadIniValue(iniFile(), k); }
  ProviderAccount account() const { return providercalls::accountOf(dm); }

  // The message's own id: JOBID of the job a jobs run ends on.
  QString currentJobId() const { return jobsMessageId(dm); }

  QString urlPostSMS(const QList<HttpClient::Field>& Parameters) {
    return httppost::URLPostSMS(ht, setting(ini::PostUrl), Parameters, formPostTimeoutMs);
  }

  // The journal of this queue (opened on first use, beside the program).
  Outbox& journal() {
    if (!outbox)
      outbox = std::make_unique<Outbox>(outboxPath());
    dm.DB();  // connects, so the connection string in force names the queue
    const QStringList names{dm.CurrentConnectionString, dm.SMSTable, dm.KeyField};
    if (names != queueNames) {
      queueNames = names;
      outbox->setQueue(Outbox::queueIdOf(names[0], names[1], names[2]));
      mayHavePending = true;
    }
    return *outbox;
  }

  // Finishes the database writes of messages the provider took in an earlier pass.
  void recoverPending();
  // One unsent row: journal, provider call, database writes. Raises; the journal then
  // tells the next pass what is left. False when the journal says it went out already.
  bool sendRow(SendProvider provider, const QString& key, const QString& phone,
               const QString& msg, const QString& rowId);
  void storeAndMark(const SendAnswer& answer, const QString& key);
  // The LOG row of a sent row; the error text when the insert failed, else empty.
  QString insertLog(const QString& key);
  bool stillUnsent(const QString& key);
  int columnLength(const QString& column) const {
    return dm.tSMS.active() ? dm.tSMS.fieldLength(column) : -1;
  }
  void finishBatch(int count);
  // The timer runs while the toggle is down; a period of 0 never fires, so it is not started.
  void armTimer(TSender& s);
  // The toggle's caption and the progress bar after the timer was started or stopped.
  void showScanState(TSender& s);
  // Releases the toggle and stops the timer: scanning is off, and shown so.
  void stopScanning(TSender& s);
};

namespace {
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

// Holds the queue lock for a scope, when it could be had.
class LockHold {
 public:
  explicit LockHold(QueueLock& lock) : m_lock(lock), m_held(lock.tryAcquire()) {}
  ~LockHold() {
    if (m_held)
      m_lock.release();
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  bool held() const { return m_held; }

 private:
  QueueLock& m_lock;
  bool m_held;
};

// A non-null text, so an empty answer is stored as empty text rather than NULL.
QString storedText(const QString& text, int length) {
  const QString cut = sendrules::fitColumn(text, length);
  return cut.isNull() ? QStringLiteral("") : cut;
}

// Whether the failed provider call may still have delivered the message: it went out and no
// answer says it was refused (a time-out, a broken connection, an unreadable reply).
bool outcomeUnknown(const std::exception& e) {
  if (dynamic_cast<const ESoapFault*>(&e))
    return false;
  const HttpExchange last = HttpClient::lastExchange();
  if (!last.sent)
    return false;
  return last.status == 0 || (last.status >= 200 && last.status < 300);
}

}  // namespace

void TSender::Impl::armTimer(TSender& s) {
  if (op.taramaDown() && s.TimerSMS.interval() > 0)
    s.TimerSMS.start();
  else
    s.TimerSMS.stop();
}

void TSender::Impl::showScanState(TSender& s) {
  // Down is waiting, even with a period of 0, whose timer never runs.
  if (op.taramaDown()) {
    op.setProgress(true, QStringLiteral("Gönderim Aktif ..."));
    op.processEvents();
    op.repaint();
    op.setTaramaCaption(QStringLiteral("Gönderimi  Durdur"));
  } else {
    op.setProgress(false, QStringLiteral("Gönderim Durduruldu ..."));
    op.setTaramaCaption(QStringLiteral("Gönderimi Başlat"));
  }
}

void TSender::Impl::stopScanning(TSender& s) {
  op.setTaramaDown(false);
  s.TimerSMS.stop();
  showScanState(s);
}

bool TSender::Impl::stillUnsent(const QString& key) {
  QSqlQuery q(dm.DB());
  if (!q.prepare(QStringLiteral("SELECT ") + dm.DurumField + QStringLiteral(" FROM ") + dm.SMSTable +
                 QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=?")))
    raiseSqlError(q.lastError());
  q.addBindValue(key);
  if (!q.exec())
    raiseSqlError(q.lastError());
  return q.next() && q.value(0).toInt() == 0;
}

QString TSender::Impl::insertLog(const QString& key) {
  try {
    const QDateTime now = Clock::now();
    // 'mm.dd.yyyy': the quotes belong to a literal, the bound value is the text inside.
    const QString tarih = SQLDateText(now).chopped(1).mid(1);
    dm.exec(kLogInsert, {tarih, longTimeText(now), QStringLiteral("RES"), QStringLiteral("SMS"),
                         QStringLiteral("SMSGONDER"), key, QStringLiteral("GONDERILDI")});
  } catch (const std::exception& e) {
    return exceptionText(e);
  }
  return QString();
}

void TSender::Impl::storeAndMark(const SendAnswer& answer, const QString& key) {
  // Written by the row's key, never through the list's current row: the operator may have
  // moved, edited or reopened the list while the provider answered.
  QStringList sets;
  QVariantList binds;
  if (answer.operatorId) {
    sets << kOperatorId + QStringLiteral("=?");
    binds << storedText(*answer.operatorId, columnLength(kOperatorId));
  }
  if (answer.sonuc) {
    sets << kSonuc + QStringLiteral("=?");
    binds << storedText(*answer.sonuc, columnLength(kSonuc));
  }
  auto updateQueue = [&] {
    dm.exec(QStringLiteral("UPDATE ") + dm.SMSTable + QStringLiteral(" SET ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + dm.KeyField +
                QStringLiteral("=?"),
            binds + QVariantList{key});
  };
  if (dm.UpdateTable.isEmpty()) {
    // Answer, flag and sent date in one write of the row; no LOG row in this way.
    sets << dm.DurumField + QStringLiteral("=1");
    if (!dm.TarihField.isEmpty()) {
      sets << dm.TarihField + QStringLiteral("=?");
      binds << Clock::now();  // a date-time value, not locale text
    }
    updateQueue();
    return;
  }
  const QString flag = QStringLiteral("UPDATE ") + dm.UpdateTable + QStringLiteral(" SET ") +
                       dm.DurumField + QStringLiteral("=1 WHERE ") + dm.KeyField +
                       QStringLiteral("=?");
  if (sets.isEmpty()) {
    dm.exec(flag, {key});
    return;
  }
  // The answer and the flag commit together: a row is never left with a stored answer and
  // no flag, and one commit costs one disk sync instead of two.
  QSqlDatabase db = dm.DB();
  const bool tx = db.transaction();
  try {
    updateQueue();
    dm.exec(flag, {key});
    if (tx && !db.commit())
      raiseSqlError(db.lastError());
  } catch (...) {
    if (tx)
      db.rollback();
    throw;
  }
}

void TSender::Impl::recoverPending() {
  Outbox& box = journal();
  if (!mayHavePending)
    return;
  for (const Outbox::Entry& e : box.pending()) {
    if (e.state == Outbox::State::Accepted) {
      // The provider took it; the row may or may not carry the answer and the flag yet.
      QSqlQuery q(dm.DB());
      if (!q.prepare(QStringLiteral("SELECT ") + dm.DurumField + QStringLiteral(", ") +
                     dm.TelField + QStringLiteral(", ") + dm.MesajField + QStringLiteral(" FROM ") +
                     dm.SMSTable + QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=?")))
        raiseSqlError(q.lastError());
      q.addBindValue(e.key);
      if (!q.exec())
        raiseSqlError(q.lastError());
      if (q.next()) {
        const bool same = q.value(1).toString() == e.phone &&
                          Outbox::hashOf(q.value(2).toString()) == e.textHash;
        if (!same) {
          // The key now names another message: the one sent is gone, the new one is not
          // marked on its behalf.
          box.clear(e.key);
          continue;
        }
        if (q.value(0).toInt() == 0)
          storeAndMark({e.operatorId, e.sonuc}, e.key);
      }
      box.marked(e.key);
    }
    const QString logError = dm.UpdateTable.isEmpty() ? QString() : insertLog(e.key);
    box.clear(e.key);
    if (!logError.isEmpty())
      op.showMessage(logError);
  }
  mayHavePending = false;
}

bool TSender::Impl::sendRow(SendProvider provider, const QString& key, const QString& phone,
                            const QString& msg, const QString& rowId) {
  Outbox& box = journal();
  const QString hash = Outbox::hashOf(msg);
  if (const std::optional<Outbox::Entry> earlier = box.find(key)) {
    const bool same = earlier->phone == phone && earlier->textHash == hash;
    // Accepted before and not yet marked: never sent again (its writes are recovered at the
    // start of a pass; a row met here again is left for that).
    if (same && earlier->state != Outbox::State::Calling) {
      mayHavePending = true;
      return false;
    }
  }
  box.begin(key, phone, hash, sendrules::providerName(provider), Clock::now());
  SendAnswer answer;
  try {
    answer = providercalls::sendMessage(dm, provider, ht, formPostTimeoutMs,
                                        {phone, msg, currentJobId(), rowId});
  } catch (const std::exception& e) {
    // Refused, or never sent: nothing went out, the row is an ordinary unsent row again. An
    // unknown outcome keeps its entry, so the next call of it counts as a resend.
    if (!outcomeUnknown(e))
      box.clear(key);
    throw;
  }
  box.accepted(key, answer.operatorId, answer.sonuc);
  storeAndMark(answer, key);
  box.marked(key);
  return true;
}

void TSender::Impl::finishBatch(int count) {
  op.setStatusText(dateTimeText(Clock::now()) + QStringLiteral(" Toplam ") +
                   QString::number(count) + QStringLiteral(" Adet SMS Gönderildi..."));
}

TSender::TSender(TFDM& dm, Operator& op, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(dm, op)) {
  TimerSMS.setInterval(5000);  // until the first show sets the configured period
  d->statusRows.setConnection([&dm] { return dm.DB(); });
  connect(&dm.tSMS, &Dataset::reset, this, [this] {
    if (d->inBatch)
      d->queueReset = true;
  });
}

TSender::~TSender() = default;

HttpClient& TSender::ht() { return d->ht; }
void TSender::setRowPauseMs(int ms) { d->rowPauseMs = ms; }
int TSender::rowPauseMs() const { return d->rowPauseMs; }
bool TSender::busy() const { return d->running > 0; }

void TSender::requestStop() {
  d->stopRequested = true;
  TimerSMS.stop();
}
void TSender::setFormPostTimeoutMs(int ms) { d->formPostTimeoutMs = ms; }

QString TSender::URLPostSMS(const QList<HttpClient::Field>& Parameters) {
  return d->urlPostSMS(Parameters);
}

void TSender::TimerSMSTimer() {
  // A tick that arrives while a pass or a check is still under way (a provider call, a
  // message box) waits for the next one.
  if (d->running > 0 || d->stopRequested)
    return;
  const Running running(*this, d->running);
  // One lock over the pass and the status check: another copy does neither meanwhile.
  const LockHold lock(d->queueLock);
  if (!lock.held()) {
    d->op.setStatusText(dateTimeText(Clock::now()) + kOtherSender);
    return;
  }
  LBAktarClick();
  if (!d->stopRequested)
    SMSDurumKontrol();
}

void TSender::SQLCheck() { ::SQLCheck(d->dm); }

void TSender::LBAktarClick() {
  // A second pass started from inside this one (the "Gönder" command while the window
  // processes its events) would walk a reopened queue under this one and send rows twice.
  if (d->inBatch || d->stopRequested)
    return;
  const Running running(*this, d->running);
  TFDM& dm = d->dm;
  Operator& op = d->op;

  // A provider value that names no gateway stops scanning before anything is sent or marked.
  SendProvider provider = SendProvider::None;
  try {
    provider = providercalls::configuredProvider(dm);
  } catch (...) {
    d->stopScanning(*this);
    throw;
  }
  const LockHold lock(d->queueLock);
  if (!lock.held()) {
    op.setStatusText(dateTimeText(Clock::now()) + kOtherSender);
    return;
  }
  SQLCheck();
  dm.tSMS.reopen();
  d->recoverPending();
  if (dm.tSMS.isEmpty()) {
    op.setStatusText(dateTimeText(Clock::now()) + kNoRows);
    return;
  }
  writecheck::check(dm, provider);

  TimerSMS.stop();
  int count = 0;
  d->inBatch = true;
  d->queueReset = false;
  auto restore = [&] {
    d->inBatch = false;
    d->finishBatch(count);
    d->armTimer(*this);
  };
  try {
    Dataset& t = dm.tSMS;
    t.first();
    // The walk ends when the toggle is released or the queue was reopened under it (a list
    // tab changed between two rows); rows not reached stay unsent for the next pass.
    while (!t.eof() && op.taramaDown() && !d->queueReset && !d->stopRequested) {
      if (t.value(dm.DurumField).toInt() != 0) {
        t.next();
        continue;
      }
      const QString phone = t.text(dm.TelField);
      const QString msg = t.text(dm.MesajField);
      const QString key = t.value(dm.KeyField).toString();
      // The queue was read at the start of the pass: a row another program deleted or sent
      // since then is passed over instead of being sent (again).
      if (!d->stillUnsent(key)) {
        t.next();
        continue;
      }
      provider = providercalls::configuredProvider(dm);
      const QString rowId =
          provider == SendProvider::TTMesaj ? t.text(QStringLiteral("ID")) : QString();
      if (!d->sendRow(provider, key, phone, msg, rowId)) {
        t.next();
        continue;
      }
      ++count;  // marked sent: counted, whatever follows
      // The LOG row has its own error box, after the row's own writes are committed, and
      // outside any transaction: a failing LOG insert can never undo the flag.
      const QString logError = dm.UpdateTable.isEmpty() ? QString() : d->insertLog(key);
      d->journal().clear(key);
      if (!logError.isEmpty())
        op.showMessage(logError);
      op.repaint();
      op.processEvents();
      op.pause(d->rowPauseMs);
      // A released toggle ends the walk here, before the cursor moves: a move would drop the
      // row that "&Yeni" (which releases it) has just appended for the operator.
      if (d->queueReset || !op.taramaDown() || d->stopRequested)
        break;
      t.next();
    }
  } catch (const std::exception& e) {
    // Whatever failed may have left an accepted message without its writes.
    d->mayHavePending = true;
    // A call cut short because the program is closing needs no box: its row is sent once
    // more at the next start, as the journal knows.
    if (!HttpClient::lastExchange().aborted)
      op.showMessage(exceptionText(e));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TSender::btnTaramaClick() {
  TFDM& dm = d->dm;
  Operator& op = d->op;
  // A refused start leaves the toggle released, so the window never shows a scan that does
  // not run.
  try {
    if (dm.UserName.isEmpty() || dm.Password.isEmpty())
      RaiseError(kRefusal);
    if (op.taramaDown())
      providercalls::configuredProvider(dm);
  } catch (...) {
    d->stopScanning(*this);
    throw;
  }
  d->armTimer(*this);
  d->showScanState(*this);
}

void TSender::sbYeniClick() {
  d->op.setTaramaDown(false);
  btnTaramaClick();
  if (!d->dm.tSMS.active())
    d->dm.tSMS.open();
  d->dm.tSMS.append();
}

void TSender::SMSDurumKontrol() {
  // A second check started from inside the first (the button while a provider answers)
  // would reopen the rows the first one walks.
  if (d->checking || d->stopRequested)
    return;
  const Running running(*this, d->running);
  d->checking = true;
  const auto done = qScopeGuard([this] { d->checking = false; });
  TFDM& dm = d->dm;
  const StatusProvider provider = sendrules::statusProvider(dm.Firma);
  if (provider == StatusProvider::None)
    return;

  // Not guarded: a missing table or a failing query reaches the caller's error box.
  Dataset& rows = d->statusRows;
  rows.close();
  const SqlDialect::Kind kind = dm.dialect();
  if (d->statusFlag.isEmpty()) {
    rows.setSql(sendrules::smsColumnsQuery(kind));
    rows.open();
    // The table this program creates has no SMSGONDERILDI; its own sent flag says the same.
    d->statusFlag = rows.fieldIndex(QStringLiteral("SMSGONDERILDI")) >= 0
                        ? QStringLiteral("SMSGONDERILDI")
                        : dm.DurumField;
    rows.close();
  }
  rows.setSql(sendrules::statusQuery(kind, d->statusFlag));
  try {
    // Most passes have nothing to ask about; reading no rows costs more than asking first.
    if (!dm.mayHaveRows(rows.sql()))
      return;
    rows.open();
  } catch (...) {
    d->statusFlag.clear();  // looked up again next time: the table may have changed
    throw;
  }

  try {
    if (rows.isEmpty())
      return;
    std::unique_ptr<providercalls::StatusAsker> asker;
    switch (provider) {
      case StatusProvider::Firma2:
        asker = d->setting(ini::FastSmsYeniVersiyon) != QLatin1String("0")
                    ? providercalls::fastApiStatusAsker(d->account())
                    : providercalls::turkcellStatusAsker(d->account());
        break;
      case StatusProvider::DataPort:
        asker = providercalls::dataPortStatusAsker(d->account());
        break;
      case StatusProvider::TTMesaj:
        asker = providercalls::ttMesajStatusAsker(dm);
        break;
      case StatusProvider::None:
        return;
    }
    const int length = rows.fieldLength(kResult);
    for (rows.first(); !rows.eof() && !d->stopRequested; rows.next()) {
      const QString status = asker->ask(rows.text(kOperatorId));
      dm.exec(QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"),
              {sendrules::fitColumn(status, length), rows.value(QStringLiteral("ID"))});
    }
  } catch (const std::exception& e) {
    if (!HttpClient::lastExchange().aborted)
      d->op.showMessage(exceptionText(e));
  }
}
