// The scan timer and the toggle: when a pass runs, and what the window shows meanwhile.
#include "data/EException.h"
#include "data/Utils.h"
#include "platform/Clock.h"
#include "sending/SenderImpl.h"

using sendrules::StatusProvider;
using tsender::kNoRows;
using tsender::kOtherSender;
using tsender::Running;

namespace {
const QString kRefusal = QStringLiteral(
    "Lütfen Önce Genel Ayarlarda SMS Sağlayacınızın Username ve Password alanlarını doldurunuz.");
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
