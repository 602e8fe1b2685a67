#include "sending/TSender.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "data/Dataset.h"
#include "data/EException.h"
#include "data/JobsRun.h"
#include "data/TFDM.h"
#include "data/Utils.h"
#include "gateways/httppost/URLPostSMS.h"
#include "platform/Clock.h"
#include "sending/Operator.h"
#include "sending/ProviderCalls.h"
#include "sending/SendRules.h"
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
  Dataset statusRows{QStringLiteral("qDurum")};

  Impl(TFDM& dm_, Operator& op_) : dm(dm_), op(op_) {}

  QString iniFile() const { return dm.SettingsPath.isEmpty() ? settingsFilePath() : dm.SettingsPath; }
  QString setting(const IniKey& k) const { return ReadIniValue(iniFile(), k); }
  ProviderAccount account() const { return providercalls::accountOf(dm); }

  // The message's own id: JOBID of the jobs list's current row. The jobs run walks to the
  // end, which leaves the last row current; no jobs give empty text.
  QString currentJobId() const {
    const Dataset& jobs = dm.tSMSJOBS;
    if (!jobs.active() || jobs.isEmpty())
      return QString();
    const int column = jobs.fieldIndex(QStringLiteral("JOBID"));
    if (column < 0)
      return QString();
    int row = jobs.recNo();
    if (row < 0 || row >= jobs.recordCount())
      row = jobs.recordCount() - 1;
    return jobs.valueAt(row, column).toString();
  }

  QString urlPostSMS(const QList<HttpClient::Field>& Parameters) {
    return httppost::URLPostSMS(ht, setting(ini::PostUrl), Parameters, formPostTimeoutMs);
  }
  void setAnswer(const SendAnswer& a);
  void setFlag(const QVariant& key);
  // The LOG row of a sent row; the error text when the insert failed, else empty.
  QString insertLog(const QVariant& key);
  bool stillUnsent(const QVariant& key);
  void storeAndMark(const SendAnswer& answer, const QVariant& key);
  void postOrCancel();
  void finishBatch(int count);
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

void TSender::Impl::showScanState(TSender& s) {
  if (s.TimerSMS.isActive()) {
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

void TSender::Impl::postOrCancel() {
  try {
    dm.tSMS.post();
  } catch (...) {
    dm.tSMS.cancel();
    throw;
  }
}

void TSender::Impl::setAnswer(const SendAnswer& a) {
  Dataset& t = dm.tSMS;
  // A reply longer than the column would make the save fail after the provider accepted the
  // message, and the row would go out again on every pass.
  if (a.operatorId)
    t.setValue(kOperatorId, sendrules::fitColumn(*a.operatorId, t.fieldLength(kOperatorId)));
  if (a.sonuc)
    t.setValue(kSonuc, sendrules::fitColumn(*a.sonuc, t.fieldLength(kSonuc)));
}

bool TSender::Impl::stillUnsent(const QVariant& key) {
  QSqlQuery q(dm.DB());
  if (!q.prepare(QStringLiteral("SELECT ") + dm.DurumField + QStringLiteral(" FROM ") + dm.SMSTable +
                 QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=?")))
    throw EDatabaseError(q.lastError().text());
  q.addBindValue(key);
  if (!q.exec())
    throw EDatabaseError(q.lastError().text());
  return q.next() && q.value(0).toInt() == 0;
}

void TSender::Impl::setFlag(const QVariant& key) {
  dm.exec(QStringLiteral("UPDATE ") + dm.UpdateTable + QStringLiteral(" SET ") + dm.DurumField +
              QStringLiteral("=1 WHERE ") + dm.KeyField + QStringLiteral("=?"),
          {key});
}

QString TSender::Impl::insertLog(const QVariant& key) {
  try {
    const QDateTime now = Clock::now();
    // 'mm.dd.yyyy': the quotes belong to a literal, the bound value is the text inside.
    const QString tarih = SQLDateText(now).chopped(1).mid(1);
    dm.exec(kLogInsert, {tarih, longTimeText(now), QStringLiteral("RES"), QStringLiteral("SMS"),
                         QStringLiteral("SMSGONDER"), key.toString(), QStringLiteral("GONDERILDI")});
  } catch (const std::exception& e) {
    return exceptionText(e);
  }
  return QString();
}

void TSender::Impl::storeAndMark(const SendAnswer& answer, const QVariant& key) {
  Dataset& t = dm.tSMS;
  if (dm.UpdateTable.isEmpty()) {
    // Answer, flag and sent date in one write of the row; no LOG row in this way.
    t.edit();
    setAnswer(answer);
    t.setValue(dm.DurumField, 1);
    if (!dm.TarihField.isEmpty())
      t.setValue(dm.TarihField, Clock::now());  // a date-time value, not locale text
    postOrCancel();
    return;
  }
  if (!answer.operatorId && !answer.sonuc) {
    setFlag(key);
    return;
  }
  // The answer and the flag commit together: a row is never left with a stored answer and
  // no flag, and one commit costs one disk sync instead of two.
  QSqlDatabase db = dm.DB();
  const bool tx = db.transaction();
  try {
    t.edit();
    setAnswer(answer);
    postOrCancel();
    setFlag(key);
    if (tx && !db.commit())
      throw EDatabaseError(db.lastError().text());
  } catch (...) {
    if (tx)
      db.rollback();
    throw;
  }
}

void TSender::Impl::finishBatch(int count) {
  op.setStatusText(dateTimeText(Clock::now()) + QStringLiteral(" Toplam ") +
                   QString::number(count) + QStringLiteral(" Adet SMS Gönderildi..."));
}

TSender::TSender(TFDM& dm, Operator& op, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(dm, op)) {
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
void TSender::setFormPostTimeoutMs(int ms) { d->formPostTimeoutMs = ms; }

QString TSender::URLPostSMS(const QList<HttpClient::Field>& Parameters) {
  return d->urlPostSMS(Parameters);
}

void TSender::TimerSMSTimer() {
  LBAktarClick();
  SMSDurumKontrol();
}

void TSender::SQLCheck() { ::SQLCheck(d->dm); }

void TSender::LBAktarClick() {
  // A second pass started from inside this one (the "Gönder" command while the window
  // processes its events) would walk a reopened queue under this one and send rows twice.
  if (d->inBatch)
    return;
  const Running running(*this, d->running);
  TFDM& dm = d->dm;
  Operator& op = d->op;

  // A provider value that names no gateway stops scanning before anything is sent or marked.
  try {
    providercalls::configuredProvider(dm);
  } catch (...) {
    d->stopScanning(*this);
    throw;
  }
  SQLCheck();
  dm.tSMS.close();
  dm.tSMS.open();
  if (dm.tSMS.isEmpty()) {
    op.setStatusText(dateTimeText(Clock::now()) + kNoRows);
    return;
  }

  TimerSMS.stop();
  int count = 0;
  d->inBatch = true;
  d->queueReset = false;
  auto restore = [&] {
    d->inBatch = false;
    d->finishBatch(count);
    if (op.taramaDown())
      TimerSMS.start();
    else
      TimerSMS.stop();
  };
  try {
    Dataset& t = dm.tSMS;
    t.first();
    // The walk ends when the toggle is released or the queue was reopened under it (a list
    // tab changed between two rows); rows not reached stay unsent for the next pass.
    while (!t.eof() && op.taramaDown() && !d->queueReset) {
      if (t.value(dm.DurumField).toInt() != 0) {
        t.next();
        continue;
      }
      const QString phone = t.text(dm.TelField);
      const QString msg = t.text(dm.MesajField);
      const QVariant key = t.value(dm.KeyField);
      // The queue was read at the start of the pass: a row another program deleted or sent
      // since then is passed over instead of being sent (again).
      if (!d->stillUnsent(key)) {
        t.next();
        continue;
      }
      const SendProvider provider = providercalls::configuredProvider(dm);
      const SendAnswer answer = providercalls::sendMessage(
          dm, provider, d->ht, d->formPostTimeoutMs,
          {phone, msg, d->currentJobId(),
           provider == SendProvider::TTMesaj ? t.text(QStringLiteral("ID")) : QString()});
      d->storeAndMark(answer, key);
      ++count;  // marked sent: counted, whatever follows
      // The LOG row has its own error box, after the row's own writes are committed, and
      // outside any transaction: a failing LOG insert can never undo the flag.
      const QString logError = dm.UpdateTable.isEmpty() ? QString() : d->insertLog(key);
      if (!logError.isEmpty())
        op.showMessage(logError);
      op.repaint();
      op.processEvents();
      op.pause(d->rowPauseMs);
      // A released toggle ends the walk here, before the cursor moves: a move would drop the
      // row that "&Yeni" (which releases it) has just appended for the operator.
      if (d->queueReset || !op.taramaDown())
        break;
      t.next();
    }
  } catch (const std::exception& e) {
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
  if (op.taramaDown())
    TimerSMS.start();
  else
    TimerSMS.stop();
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
  const Running running(*this, d->running);
  TFDM& dm = d->dm;
  const StatusProvider provider = sendrules::statusProvider(dm.Firma);
  if (provider == StatusProvider::None)
    return;

  // Not guarded: a missing table or a failing query reaches the caller's error box.
  Dataset& rows = d->statusRows;
  rows.close();
  const SqlDialect::Kind kind = dm.dialect();
  rows.setSql(sendrules::smsColumnsQuery(kind));
  rows.open();
  // The table this program creates has no SMSGONDERILDI; its own sent flag says the same.
  const QString flag = rows.fieldIndex(QStringLiteral("SMSGONDERILDI")) >= 0
                           ? QStringLiteral("SMSGONDERILDI")
                           : dm.DurumField;
  rows.close();
  rows.setSql(sendrules::statusQuery(kind, flag));
  rows.open();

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
    for (rows.first(); !rows.eof(); rows.next()) {
      const QString status = asker->ask(rows.text(kOperatorId));
      dm.exec(QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"),
              {sendrules::fitColumn(status, length), rows.value(QStringLiteral("ID"))});
    }
  } catch (const std::exception& e) {
    d->op.showMessage(exceptionText(e));
  }
}
