#include "sending/TSender.h"

#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include <optional>

#include "data/Dataset.h"
#include "data/EException.h"
#include "data/JobsRun.h"
#include "data/QueueLock.h"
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

// One unsent row as the pass read it.
struct QueueRow {
  QVariant key;
  QString phone;
  QString text;
  QString rowId;  // TTMesaj: the ID column as text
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

// Why a row cannot go to a provider as it stands; empty when it can.
QString unsendable(const QueueRow& r) {
  if (r.key.isNull() || r.key.toString().isEmpty())
    return QStringLiteral("anahtar sütunu boş; satır işaretlenemez");
  if (r.phone.trimmed().isEmpty())
    return QStringLiteral("telefon numarası boş");
  if (std::none_of(r.phone.begin(), r.phone.end(), [](QChar c) { return c.isDigit(); }))
    return QStringLiteral("telefon numarasında rakam yok");
  if (r.text.trimmed().isEmpty())
    return QStringLiteral("mesaj metni boş");
  return QString();
}

QString describeRow(const QueueRow& r, const QString& keyField) {
  if (r.key.isNull() || r.key.toString().isEmpty())
    return QStringLiteral("%1 alanı boş satır (telefon \"%2\")").arg(keyField, r.phone);
  return QStringLiteral("%1=%2 satırı").arg(keyField, r.key.toString());
}

}  // namespace

struct TSender::Impl {
  TFDM& dm;
  Operator& op;
  HttpClient ht;
  int rowPauseMs = 500;
  int formPostTimeoutMs = 5000;
  bool inBatch = false;
  int running = 0;  // passes and status checks under way (nested ones included)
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
  Outbox& journal() {
    if (!outbox)
      outbox = std::make_unique<Outbox>(TSender::outboxPath());
    dm.DB();  // connects, so the connection string in force names the queue
    const QStringList names{dm.CurrentConnectionString, dm.SMSTable, dm.KeyField};
    if (names != queueNames) {
      queueNames = names;
      outbox->setQueue(Outbox::queueIdOf(names[0], names[1], names[2]));
      mayHavePending = true;
      heldCount = -1;
    }
    return *outbox;
  }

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
  bool mayHaveWork(StatusProvider status);

  QList<QueueRow> readQueue(SendProvider provider);
  // Finishes the database writes of messages the provider took in an earlier pass.
  void recoverPending();
  // Journal entries of rows that are no longer unsent go; held rows are counted.
  void sweepJournal(const QList<QueueRow>& rows);
  enum class RowResult { Sent, Refused, NotSent };
  // answer: what the provider said, for a refusal's report.
  RowResult sendRow(SendProvider provider, const QueueRow& row, QString* answerText);
  // The answer, the flag (and date) and the LOG line of one row, in one transaction.
  void markSent(const SendAnswer& answer, const QString& key);
  bool stillUnsent(const QString& key);
  // Whether the entry's row still holds the message the entry is about (same phone and text).
  bool rowHolds(const Outbox::Entry& e);
  // Declared lengths of the queue table's columns, read once for the table: answers longer
  // than their column are cut rather than refused by the server.
  QString lengthsOf;
  QHash<QString, int> lengths;
  int columnLength(const QString& column) {
    if (lengthsOf != dm.SMSTable) {
      Dataset probe(QStringLiteral("qKolon"));
      probe.setConnection([this] { return dm.DB(); });
      probe.setUpdateTable(dm.SMSTable, dm.KeyField);
      probe.setSql(QStringLiteral("SELECT * FROM ") + dm.SMSTable + QStringLiteral(" WHERE 1=0"));
      probe.open();
      lengths.clear();
      for (const QString& f : probe.fieldNames())
        lengths.insert(f.toUpper(), probe.fieldLength(f));
      lengthsOf = dm.SMSTable;
    }
    return lengths.value(column.toUpper(), -1);
  }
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
}  // namespace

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

bool TSender::Impl::jobsActive() {
  Dataset& jobs = dm.tSMSJOBS;
  if (!jobs.active())
    jobs.open();
  const int aktif = jobs.fieldIndex(QStringLiteral("AKTIF"));
  if (aktif < 0)
    return true;  // the jobs run says what is wrong
  for (int row = 0; row < jobs.recordCount(); ++row) {
    const QVariant v = jobs.storedValueAt(row, aktif);
    if (!v.isNull() && v.toLongLong() != 0)
      return true;
  }
  return false;
}

bool TSender::Impl::mayHaveWork(StatusProvider status) {
  if (mayHavePending || heldCount != 0 || archiveShown() || jobsActive())
    return true;
  const SqlDialect::Kind kind = dm.dialect();
  const QString unsent = QStringLiteral("SELECT 1 FROM ") + dm.SMSTable + QStringLiteral(" WHERE ") +
                         dm.DurumField + QStringLiteral("=0");
  QString asked;
  if (status != StatusProvider::None && !statusFlag.isEmpty())
    asked = sendrules::statusQuery(kind, statusFlag);
  if (kind == SqlDialect::Kind::SQLite)
    return dm.mayHaveRows(unsent) || (status != StatusProvider::None && (asked.isEmpty() || dm.mayHaveRows(asked)));
  // One round trip answers both on the server.
  if (status != StatusProvider::None && asked.isEmpty())
    return true;
  QString sql = QStringLiteral("SELECT CASE WHEN EXISTS (") + unsent + QStringLiteral(") THEN 1 ELSE 0 END");
  if (!asked.isEmpty())
    sql += QStringLiteral(", CASE WHEN EXISTS (") + asked + QStringLiteral(") THEN 1 ELSE 0 END");
  const QList<QVariantList> rows = dm.select(sql);
  if (rows.isEmpty())
    return true;
  for (const QVariant& v : rows.first())
    if (v.toInt() != 0)
      return true;
  return false;
}

QList<QueueRow> TSender::Impl::readQueue(SendProvider provider) {
  const bool withId = provider == SendProvider::TTMesaj;
  QString select = QStringLiteral("SELECT ") + dm.KeyField + QStringLiteral(", ") + dm.TelField +
                   QStringLiteral(", ") + dm.MesajField;
  if (withId)
    select += QStringLiteral(", ID");
  select += QStringLiteral(" FROM ") + dm.SMSTable + QStringLiteral(" WHERE ") + dm.DurumField +
            QStringLiteral("=0");
  QList<QVariantList> rows;
  if (dm.dialect() == SqlDialect::Kind::SqlServer) {
    // The write check rides along: one round trip. When it fails, the check on its own says
    // which table or column is at fault.
    try {
      rows = dm.select(QStringLiteral("SET NOCOUNT ON; ") +
                       writecheck::statements(dm, provider).join(QStringLiteral("; ")) +
                       QStringLiteral("; ") + select);
    } catch (const std::exception&) {
      writecheck::check(dm, provider);
      throw;
    }
  } else {
    rows = dm.select(select);
    if (!rows.isEmpty())
      writecheck::check(dm, provider);
  }
  QList<QueueRow> out;
  out.reserve(rows.size());
  for (const QVariantList& r : rows)
    out.append({r.value(0), r.value(1).toString(), r.value(2).toString(),
                withId ? r.value(3).toString() : QString()});
  return out;
}

bool TSender::Impl::rowHolds(const Outbox::Entry& e) {
  const QList<QVariantList> rows = dm.select(
      QStringLiteral("SELECT ") + dm.TelField + QStringLiteral(", ") + dm.MesajField +
          QStringLiteral(" FROM ") + dm.SMSTable + QStringLiteral(" WHERE ") + dm.KeyField +
          QStringLiteral("=?"),
      {e.key});
  return !rows.isEmpty() && rows.first().value(0).toString() == e.phone &&
         Outbox::hashOf(rows.first().value(1).toString()) == e.textHash;
}

bool TSender::Impl::stillUnsent(const QString& key) {
  const QString table = dm.UpdateTable.isEmpty() ? dm.SMSTable : dm.UpdateTable;
  const QList<QVariantList> rows =
      dm.select(QStringLiteral("SELECT ") + dm.DurumField + QStringLiteral(" FROM ") + table +
                    QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=?"),
                {key});
  return !rows.isEmpty() && rows.first().value(0).toInt() == 0;
}

void TSender::Impl::markSent(const SendAnswer& answer, const QString& key) {
  // Written by the row's key, never through the list: the operator may be typing into it.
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
  const auto updateQueue = [&]() -> TFDM::Statement {
    return {QStringLiteral("UPDATE ") + dm.SMSTable + QStringLiteral(" SET ") +
                sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + dm.KeyField +
                QStringLiteral("=?"),
            binds + QVariantList{key}};
  };
  if (dm.UpdateTable.isEmpty()) {
    // Answer, flag and sent date in one write of the row; no LOG row in this way.
    sets << dm.DurumField + QStringLiteral("=1");
    if (!dm.TarihField.isEmpty()) {
      sets << dm.TarihField + QStringLiteral("=?");
      binds << Clock::now();  // a date-time value, not locale text
    }
    dm.execTogether({updateQueue()});
    return;
  }
  // The answer, the flag and the LOG line commit together: a row is never marked without
  // its LOG line (nor logged twice when the program dies after the commit), and a LOG insert
  // that fails leaves the row to be written again, whole, at the next pass.
  QList<TFDM::Statement> all;
  if (!sets.isEmpty())
    all << updateQueue();
  all << TFDM::Statement{QStringLiteral("UPDATE ") + dm.UpdateTable + QStringLiteral(" SET ") +
                             dm.DurumField + QStringLiteral("=1 WHERE ") + dm.KeyField +
                             QStringLiteral("=?"),
                         {key}};
  const QDateTime now = Clock::now();
  // 'mm.dd.yyyy': the quotes belong to a literal, the bound value is the text inside.
  const QString tarih = SQLDateText(now).chopped(1).mid(1);
  all << TFDM::Statement{kLogInsert,
                         {tarih, longTimeText(now), QStringLiteral("RES"), QStringLiteral("SMS"),
                          QStringLiteral("SMSGONDER"), key, QStringLiteral("GONDERILDI")}};
  dm.execTogether(all);
}

void TSender::Impl::recoverPending() {
  Outbox& box = journal();
  if (!mayHavePending)
    return;
  for (const Outbox::Entry& e : box.pending()) {
    // The provider took it; the row may or may not carry its writes yet. When the row is
    // gone, or its key now names another message, the new one is not marked on its behalf.
    if (!rowHolds(e)) {
      box.clear(e.key);
      continue;
    }
    if (stillUnsent(e.key)) {
      markSent({e.operatorId, e.sonuc}, e.key);
    } else if (e.state == Outbox::State::Marked && !dm.UpdateTable.isEmpty()) {
      // A journal of an older version: its flag was committed apart from its LOG line.
      const QDateTime now = Clock::now();
      dm.exec(kLogInsert, {SQLDateText(now).chopped(1).mid(1), longTimeText(now), QStringLiteral("RES"),
                           QStringLiteral("SMS"), QStringLiteral("SMSGONDER"), e.key,
                           QStringLiteral("GONDERILDI")});
    }
    box.clear(e.key);
  }
  mayHavePending = false;
}

void TSender::Impl::sweepJournal(const QList<QueueRow>& rows) {
  Outbox& box = journal();
  QHash<QString, const QueueRow*> unsent;
  for (const QueueRow& r : rows)
    if (!r.key.isNull())
      unsent.insert(r.key.toString(), &r);
  int held = 0;
  for (const Outbox::Entry& e : box.all()) {
    if (e.state == Outbox::State::Accepted || e.state == Outbox::State::Marked)
      continue;  // recovery's
    const QueueRow* r = unsent.value(e.key);
    // Sent by someone else, deleted, or the key now names another message: nothing is
    // waiting on this entry any more.
    if (!r || r->phone != e.phone || Outbox::hashOf(r->text) != e.textHash) {
      box.clear(e.key);
      continue;
    }
    if (e.state == Outbox::State::Held)
      ++held;
  }
  heldCount = held;
}

TSender::Impl::RowResult TSender::Impl::sendRow(SendProvider provider, const QueueRow& row,
                                               QString* answerText) {
  Outbox& box = journal();
  const QString key = row.key.toString();
  const QString hash = Outbox::hashOf(row.text);
  const QString providerName = sendrules::providerName(provider);
  bool resend = false;
  if (const std::optional<Outbox::Entry> earlier = box.find(key)) {
    const bool same = earlier->phone == row.phone && earlier->textHash == hash;
    if (same) {
      switch (earlier->state) {
        case Outbox::State::Accepted:
        case Outbox::State::Marked:
          // Accepted before and not yet marked: never sent again (its writes are recovered
          // at the start of a pass).
          mayHavePending = true;
          return RowResult::NotSent;
        case Outbox::State::Held:
          return RowResult::NotSent;
        case Outbox::State::Calling:
          if (earlier->resends >= 1) {
            // Its resend never reported back either (the program died during it).
            box.hold(key);
            ++heldCount;
            op.messageEvent({MessageEvent::Kind::HeldBack, key, row.phone, providerName,
                             QStringLiteral("yeniden gönderimin de sonucu bilinmiyor")});
            return RowResult::NotSent;
          }
          resend = true;
          break;
        case Outbox::State::Released:
          resend = true;
          break;
      }
    }
  }
  const Outbox::Entry entry = box.begin(key, row.phone, hash, providerName, Clock::now());
  if (resend)
    op.messageEvent({MessageEvent::Kind::Resent, key, row.phone, providerName,
                     QStringLiteral("önceki gönderimin sonucu bilinmiyor")});
  SendAnswer answer;
  try {
    answer = providercalls::sendMessage(dm, provider, ht, formPostTimeoutMs,
                                        {row.phone, row.text, currentJobId(), row.rowId});
  } catch (const std::exception& e) {
    if (!outcomeUnknown(e)) {
      // Refused, or never sent: nothing went out, the row is an ordinary unsent row again.
      box.clear(key);
    } else if (entry.resends >= 1) {
      // Sent twice now, neither outcome known: a third copy is for the operator to decide.
      box.hold(key);
      ++heldCount;
      op.messageEvent({MessageEvent::Kind::HeldBack, key, row.phone, providerName, exceptionText(e)});
    }
    // Otherwise the entry stays: the next pass sends it once more, as a resend.
    throw;
  }
  // The acceptance goes into the journal before the database; when the journal cannot take
  // it (a full disk), the database writes still go ahead, so the row is marked anyway.
  bool recorded = true;
  try {
    box.accepted(key, answer.operatorId, answer.sonuc);
  } catch (const std::exception& e) {
    recorded = false;
    say(exceptionText(e));
  }
  try {
    markSent(answer, key);
  } catch (...) {
    mayHavePending = true;
    throw;
  }
  if (recorded) {
    try {
      box.clear(key);
    } catch (const std::exception&) {
      mayHavePending = true;  // the next pass finds the row marked and clears the entry
    }
  }
  const bool refusedNow = providercalls::refused(provider, answer);
  const QString detail = answer.sonuc.value_or(answer.operatorId.value_or(QString()));
  *answerText = detail;
  op.messageEvent({refusedNow ? MessageEvent::Kind::Refused : MessageEvent::Kind::Sent, key, row.phone,
                   providerName, detail});
  return refusedNow ? RowResult::Refused : RowResult::Sent;
}

void TSender::Impl::sendPass(TSender& s) {
  // A provider value that names no gateway stops scanning before anything is sent or marked.
  SendProvider provider = SendProvider::None;
  try {
    provider = providercalls::configuredProvider(dm);
  } catch (...) {
    stopScanning(s);
    throw;
  }
  ::SQLCheck(dm);
  recoverPending();
  // The archive tab lists sent rows, which a pass passes over.
  const QList<QueueRow> rows = archiveShown() ? QList<QueueRow>() : readQueue(provider);
  if (heldCount != 0 || !rows.isEmpty())
    sweepJournal(rows);
  showHeld();
  if (rows.isEmpty()) {
    op.setStatusText(dateTimeText(Clock::now()) + (archiveShown() ? QStringLiteral(" Toplam 0 Adet SMS Gönderildi...") : kNoRows));
    return;
  }
  journal().checkUsable();

  s.TimerSMS.stop();
  int count = 0, refusals = 0;
  QString lastRefusal;
  QStringList unsendableRows;
  inBatch = true;
  const auto restore = qScopeGuard([&] {
    inBatch = false;
    QString text = dateTimeText(Clock::now()) + QStringLiteral(" Toplam ") + QString::number(count) +
                   QStringLiteral(" Adet SMS Gönderildi...");
    if (refusals > 0)
      text += QStringLiteral(" ") + QString::number(refusals) + QStringLiteral(" ret");
    op.setStatusText(text);
    showHeld();
    if (!unsendableRows.isEmpty())
      say(QStringLiteral("Bu mesajlar gönderilemez, atlandı (satır düzeltilince gönderilir):\n") +
          unsendableRows.join(QLatin1Char('\n')));
    if (refusals > 0 && refusals == count && lastRefusal != lastRefusalTold) {
      lastRefusalTold = lastRefusal;
      say(QStringLiteral("Sağlayıcı bu taramada gönderilen %1 mesajın hepsini reddetti. Yanıtı: "
                         "\"%2\". Hesabın bakiyesini, kullanıcı adını ve gönderici adını "
                         "denetleyiniz.")
              .arg(refusals)
              .arg(lastRefusal));
    }
    armTimer(s);
  });
  // The row the operator is correcting in the list goes out once saved, never before.
  QString keyInEdit;
  if (dm.tSMS.state() == Dataset::State::Edit && dm.tSMS.recNo() >= 0) {
    const int keyColumn = dm.tSMS.fieldIndex(dm.KeyField);
    if (keyColumn >= 0)
      keyInEdit = dm.tSMS.storedValueAt(dm.tSMS.recNo(), keyColumn).toString();
  }
  try {
    bool first = true;
    for (const QueueRow& row : rows) {
      if (!op.taramaDown() || stopRequested)
        break;
      // Someone deleted the lock file meanwhile: another copy may be sending now.
      if (!queueLock.stillHeld())
        RaiseError(QStringLiteral("Kuyruk kilidi dosyası silinmiş ya da değiştirilmiş; gönderim bu "
                                  "satırda durdu, bir sonraki taramada kilit yeniden alınır."));
      const QString why = unsendable(row);
      if (!why.isEmpty()) {
        const QString name = describeRow(row, dm.KeyField);
        const QString id = row.key.isNull() ? QStringLiteral("null:") + row.phone + QLatin1Char(':') + row.text
                                            : row.key.toString();
        if (!reportedRows.contains(id)) {
          reportedRows.insert(id);
          unsendableRows << name + QStringLiteral(": ") + why;
          op.messageEvent({MessageEvent::Kind::Skipped, row.key.toString(), row.phone, QString(), why});
        }
        continue;
      }
      const QString key = row.key.toString();
      if (!keyInEdit.isEmpty() && key == keyInEdit)
        continue;
      // The queue was read at the start of the pass: a row another program deleted or sent
      // since the walk began is passed over instead of being sent (again).
      if (!first && !stillUnsent(key))
        continue;
      first = false;
      provider = providercalls::configuredProvider(dm);
      QString answer;
      const RowResult result = sendRow(provider, row, &answer);
      if (result == RowResult::NotSent)
        continue;
      ++count;  // marked sent: counted, whatever follows
      if (result == RowResult::Refused) {
        ++refusals;
        lastRefusal = answer;
      }
      op.repaint();
      op.processEvents();
      op.pause(rowPauseMs);
    }
  } catch (const std::exception& e) {
    // A call cut short because the program is closing needs no box: its row is sent once
    // more at the next start, as the journal knows.
    if (!HttpClient::lastExchange().aborted)
      say(exceptionText(e));
  }
}

TSender::TSender(TFDM& dm, Operator& op, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(dm, op)) {
  TimerSMS.setInterval(5000);  // until the first show sets the configured period
  d->statusRows.setConnection([&dm] { return dm.DB(); });
}

TSender::~TSender() = default;

QString TSender::outboxPath() {
  return QDir(AppPaths::executableDir()).filePath(QStringLiteral("Ulakhan.Outbox.db"));
}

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
  std::exception_ptr failure;
  {
    const StatusProvider status = sendrules::statusProvider(d->dm.Firma);
    try {
      if (!d->mayHaveWork(status)) {
        d->op.setStatusText(dateTimeText(Clock::now()) + kNoRows);
        d->op.refreshList();
        return;
      }
    } catch (...) {
      d->op.refreshList();
      throw;
    }
    // One lock over the pass and the status check: another copy does neither meanwhile.
    const Turn turn(*d);
    if (!turn.held()) {
      d->op.setStatusText(dateTimeText(Clock::now()) + kOtherSender);
      return;
    }
    try {
      LBAktarClick();
      if (!d->stopRequested)
        SMSDurumKontrol();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The lock is given back: now the boxes of the pass, then the error that ended it.
  d->sayLater();
  d->refreshList(failure);
}

void TSender::SQLCheck() { ::SQLCheck(d->dm); }

QList<Outbox::Entry> TSender::heldBack() {
  const auto done = d->journalUse();
  return d->journal().held();
}

bool TSender::releaseHeld(const QString& key) {
  // No queue lock: a pass of another copy sees the release at its next row, as it should.
  const auto done = d->journalUse();
  Outbox& box = d->journal();
  if (!box.release(key))
    return false;
  d->heldCount = box.held().size();
  d->showHeld();
  return true;
}

bool TSender::markHeldSent(const QString& key) {
  const Running running(*this, d->running);
  {
    const Turn turn(*d);
    // The pass re-checks a row under this lock; marking outside it could race a copy that
    // was just told to send the message once more.
    if (!turn.held())
      RaiseError(QStringLiteral("Kuyruk şu an başka bir Ulakhan tarafından kullanılıyor; "
                                "biraz sonra yeniden deneyin."));
    Outbox& box = d->journal();
    const std::optional<Outbox::Entry> e = box.find(key);
    if (!e || e->state != Outbox::State::Held)
      return false;
    // The row gone, marked by someone else, or its key now naming another message: nothing
    // to write, only to forget.
    if (d->rowHolds(*e) && d->stillUnsent(key))
      d->markSent({}, key);
    box.clear(key);
    d->heldCount = box.held().size();
    d->showHeld();
  }
  d->sayLater();
  return true;
}

void TSender::LBAktarClick() {
  // A second pass started from inside this one (the "Gönder" command while the window
  // processes its events) would walk the queue under this one and send rows twice.
  if (d->inBatch || d->stopRequested)
    return;
  const Running running(*this, d->running);
  std::exception_ptr failure;
  {
    const Turn turn(*d);
    if (!turn.held()) {
      d->op.setStatusText(dateTimeText(Clock::now()) + kOtherSender);
      return;
    }
    try {
      d->sendPass(*this);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (d->turns == 0) {
    d->sayLater();
    d->refreshList(failure);
  }
  if (failure)
    std::rethrow_exception(failure);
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
  d->statusCheck();
}

void TSender::Impl::statusCheck() {
  const StatusProvider provider = sendrules::statusProvider(dm.Firma);
  if (provider == StatusProvider::None)
    return;

  // Not guarded: a missing table or a failing query reaches the caller's error box.
  Dataset& rows = statusRows;
  rows.close();
  const SqlDialect::Kind kind = dm.dialect();
  if (statusFlag.isEmpty()) {
    rows.setSql(sendrules::smsColumnsQuery(kind));
    rows.open();
    // The table this program creates has no SMSGONDERILDI; its own sent flag says the same.
    statusFlag = rows.fieldIndex(QStringLiteral("SMSGONDERILDI")) >= 0
                     ? QStringLiteral("SMSGONDERILDI")
                     : dm.DurumField;
    rows.close();
  }
  rows.setSql(sendrules::statusQuery(kind, statusFlag));
  try {
    // Most passes have nothing to ask about; reading no rows costs more than asking first.
    if (!dm.mayHaveRows(rows.sql()))
      return;
    rows.open();
  } catch (...) {
    statusFlag.clear();  // looked up again next time: the table may have changed
    throw;
  }

  try {
    if (rows.isEmpty())
      return;
    std::unique_ptr<providercalls::StatusAsker> asker;
    switch (provider) {
      case StatusProvider::Firma2:
        asker = setting(ini::FastSmsYeniVersiyon) != QLatin1String("0")
                    ? providercalls::fastApiStatusAsker(account())
                    : providercalls::turkcellStatusAsker(account());
        break;
      case StatusProvider::DataPort:
        asker = providercalls::dataPortStatusAsker(account());
        break;
      case StatusProvider::TTMesaj:
        asker = providercalls::ttMesajStatusAsker(dm);
        break;
      case StatusProvider::None:
        return;
    }
    const int length = rows.fieldLength(kResult);
    for (rows.first(); !rows.eof() && !stopRequested; rows.next()) {
      const QString status = asker->ask(rows.text(kOperatorId));
      dm.exec(QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"),
              {sendrules::fitColumn(status, length), rows.value(QStringLiteral("ID"))});
    }
  } catch (const std::exception& e) {
    if (!HttpClient::lastExchange().aborted)
      say(exceptionText(e));
  }
}
