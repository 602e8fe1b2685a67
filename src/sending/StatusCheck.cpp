// The delivery status check.
#include <QScopeGuard>

#include "data/EException.h"
#include "sending/SenderImpl.h"

using sendrules::StatusProvider;
using tsender::Running;

namespace {
const QString kOperatorId = QStringLiteral("OPERATORSMSID");
const QString kResult = QStringLiteral("OPERATORSMSRESULT");
}  // namespace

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
    // The history's key is the queue's key column; the check's own table is SMS by ID.
    const QString keyColumn =
        rows.fieldIndex(dm.KeyField) >= 0 ? dm.KeyField : QStringLiteral("ID");
    const auto written = qScopeGuard([this] { history().flush(); });
    // One connection to the provider for the whole check, as for a batch.
    const HttpClient::ConnectionReuse connections;
    for (rows.first(); !rows.eof() && !stopRequested; rows.next()) {
      const QString status = sendrules::fitColumn(asker->ask(rows.text(kOperatorId)), length);
      dm.exec(QStringLiteral("UPDATE SMS SET OPERATORSMSRESULT=? WHERE ID=?"),
              {status, rows.value(QStringLiteral("ID"))});
      recordDelivery(rows.text(keyColumn), rows.text(kOperatorId), status);
    }
  } catch (const std::exception& e) {
    if (!HttpClient::lastExchange().aborted)
      say(exceptionText(e));
  }
}
