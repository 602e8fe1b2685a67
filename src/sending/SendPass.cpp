// The send pass: the queue read, each row sent, its answer, flag and LOG line written.
#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "data/EException.h"
#include "data/Utils.h"
#include "gateways/soap/SoapErrors.h"
#include "platform/Clock.h"
#include "sending/SenderImpl.h"
#include "sending/WriteCheck.h"

using providercalls::SendAnswer;
using sendrules::SendProvider;
using tsender::kLogInsert;
using tsender::kNoRows;
using tsender::kOtherSender;
using tsender::QueueRow;
using tsender::Running;

namespace {

const QString kSonuc = QStringLiteral("SONUC");
// The message kind the priority list names.
const QString kKindColumn = QStringLiteral("SMSTUR");
// During a long batch the queue is looked at again for urgent rows this often at the most.
constexpr int kUrgentLookMs = 5000;
// A pause at least this long lets others open the journal meanwhile (--status, --held).
constexpr int kJournalRestMs = 200;
const QString kOperatorId = QStringLiteral("OPERATORSMSID");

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

void TSender::Impl::loadColumns() {
  if (lengthsOf == dm.SMSTable)
    return;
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

int TSender::Impl::columnLength(const QString& column) {
  loadColumns();
  return lengths.value(column.toUpper(), -1);
}

bool TSender::Impl::hasColumn(const QString& column) {
  loadColumns();
  return lengths.contains(column.toUpper());
}

TSender::Impl::RowColumns TSender::Impl::rowColumns(SendProvider provider) {
  return {provider == SendProvider::TTMesaj, hasColumn(kKindColumn),
          !dm.TarihField.isEmpty() && hasColumn(dm.TarihField)};
}

QString TSender::Impl::queueColumns(const RowColumns& c) const {
  QString columns = dm.KeyField + QStringLiteral(", ") + dm.TelField + QStringLiteral(", ") + dm.MesajField;
  if (c.id)
    columns += QStringLiteral(", ID");
  if (c.kind)
    columns += QStringLiteral(", ") + kKindColumn;
  if (c.date)
    columns += QStringLiteral(", ") + dm.TarihField;
  return columns;
}

QueueRow TSender::Impl::queueRow(const QVariantList& r, const RowColumns& c) const {
  QueueRow row{r.value(0), r.value(1).toString(), r.value(2).toString(), c.id ? r.value(3).toString() : QString(),
               QString(), 0, QVariant()};
  int at = c.id ? 4 : 3;
  if (c.kind)
    row.kind = r.value(at++).toString();  // NULL reads as empty text
  if (c.date)
    row.dated = r.value(at);
  return row;
}

QList<QueueRow> TSender::Impl::readQueue(SendProvider provider) {
  const RowColumns columns = rowColumns(provider);
  const QString select = QStringLiteral("SELECT ") + queueColumns(columns) +
                         QStringLiteral(" FROM ") + dm.SMSTable + QStringLiteral(" WHERE ") +
                         dm.DurumField + QStringLiteral("=0");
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
    out.append(queueRow(r, columns));
  return out;
}

int TSender::Impl::lookForUrgent(SendProvider provider, const sendrules::KindPriority& priority,
                                 QList<QueueRow>& rows, qsizetype next, QSet<QString>& known) {
  // Keys and kinds only: a campaign's thousands of texts are not read again every few seconds.
  const QList<QVariantList> unsent = dm.select(
      QStringLiteral("SELECT ") + dm.KeyField + QStringLiteral(", ") + kKindColumn + QStringLiteral(" FROM ") +
      dm.SMSTable + QStringLiteral(" WHERE ") + dm.DurumField + QStringLiteral("=0"));
  int added = 0;
  const RowColumns columns = rowColumns(provider);
  for (const QVariantList& u : unsent) {
    if (u.value(0).isNull())
      continue;
    // The rows of the batch first: most of a campaign's are, and a kind's rank folds its text.
    const QString key = u.value(0).toString();
    if (known.contains(key) || !priority.urgent(u.value(1).toString()))
      continue;
    const QList<QVariantList> found = dm.select(
        QStringLiteral("SELECT ") + queueColumns(columns) + QStringLiteral(" FROM ") + dm.SMSTable +
            QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=? AND ") + dm.DurumField +
            QStringLiteral("=0"),
        {u.value(0)});
    if (found.isEmpty())
      continue;  // sent or deleted meanwhile
    QueueRow row = queueRow(found.first(), columns);
    row.rank = priority.rank(row.kind);
    // After the rows of its own rank already waiting, before every row of a later one.
    qsizetype at = next;
    while (at < rows.size() && rows[at].rank <= row.rank)
      ++at;
    rows.insert(at, row);
    known.insert(key);
    ++added;
  }
  return added;
}

bool TSender::Impl::stillUnsent(const QString& key) {
  const QString table = dm.UpdateTable.isEmpty() ? dm.SMSTable : dm.UpdateTable;
  const std::optional<QVariant> flag =
      dm.firstValue(QStringLiteral("SELECT ") + dm.DurumField + QStringLiteral(" FROM ") + table +
                        QStringLiteral(" WHERE ") + dm.KeyField + QStringLiteral("=?"),
                    {key});
  return flag && flag->toInt() == 0;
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

TSender::Impl::RowResult TSender::Impl::sendRow(SendProvider provider, const QueueRow& row,
                                               QString* answerText) {
  Outbox& box = journal();
  const QString key = row.key.toString();
  const QString hash = Outbox::hashOf(row.text);
  const QString providerName = sendrules::providerName(provider);
  bool resend = false;
  const std::optional<Outbox::Entry> earlier = box.find(key);
  if (earlier) {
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
  const Outbox::Entry entry = box.begin(key, row.phone, hash, providerName, Clock::now(), earlier);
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
  const bool refusedNow = providercalls::refused(provider, answer);
  recordSent(provider, row, entry.resends, answer, refusedNow);
  // The acceptance goes into the journal before the database; when the journal cannot take
  // it (a full disk), the database writes still go ahead, so the row is marked anyway. It
  // waits for the disk only when the row's own commit fails: a durable commit of the row
  // says as much.
  bool recorded = true;
  try {
    box.accepted(key, answer.operatorId, answer.sonuc, Outbox::Durability::Unsynced);
  } catch (const std::exception& e) {
    recorded = false;
    say(exceptionText(e));
  }
  try {
    markSent(answer, key);
  } catch (...) {
    mayHavePending = true;
    if (recorded) {
      try {
        box.accepted(key, answer.operatorId, answer.sonuc, Outbox::Durability::Synced);
      } catch (const std::exception& e) {
        say(exceptionText(e));
      }
    }
    throw;
  }
  if (recorded) {
    try {
      box.clear(key);
    } catch (const std::exception&) {
      mayHavePending = true;  // the next pass finds the row marked and clears the entry
    }
  }
  const QString detail = answer.sonuc.value_or(answer.operatorId.value_or(QString()));
  *answerText = detail;
  op.messageEvent({refusedNow ? MessageEvent::Kind::Refused : MessageEvent::Kind::Sent, key, row.phone,
                   providerName, detail});
  return refusedNow ? RowResult::Refused : RowResult::Sent;
}

int TSender::Impl::rowPause() const {
  if (rowPauseOverride >= 0)
    return rowPauseOverride;
  return sendrules::rowPauseMs(setting(ini::GonderimAraBekleme)).value_or(sendrules::kDefaultRowPauseMs);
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
  // The history's times run from here on one clock, whatever the system clock does meanwhile.
  history().beginPass();
  history().setKeepDays(SendHistory::keepDaysOf(setting(ini::GecmisGun)).value_or(SendHistory::kDefaultKeepDays));
  ::SQLCheck(dm);
  recoverPending();
  const sendrules::KindPriority priority(setting(ini::OncelikliMesajTurleri));
  bool byKind = !priority.isEmpty() && !archiveShown();
  if (byKind && !hasColumn(kKindColumn)) {
    // The hotel's own queue table may have no kind: its rows go in the queue's order.
    byKind = false;
    if (!toldNoKindColumn) {
      toldNoKindColumn = true;
      say(QStringLiteral("\"Öncelikli Mesaj Türleri\" ayarlı, ama %1 tablosunda %2 sütunu yok: mesajlar "
                         "kuyruktaki sırayla gönderiliyor.")
              .arg(dm.SMSTable, kKindColumn));
    }
  }
  // The archive tab lists sent rows, which a pass passes over.
  QList<QueueRow> rows = archiveShown() ? QList<QueueRow>() : readQueue(provider);
  if (heldCount != 0 || !rows.isEmpty())
    sweepJournal(rows);
  showHeld();
  if (rows.isEmpty()) {
    op.setStatusText(dateTimeText(Clock::now()) + (archiveShown() ? QStringLiteral(" Toplam 0 Adet SMS Gönderildi...") : kNoRows));
    return;
  }
  journal().checkUsable();
  QSet<QString> known;
  if (byKind) {
    for (QueueRow& r : rows) {
      r.rank = priority.rank(r.kind);
      if (!r.key.isNull())
        known.insert(r.key.toString());
    }
    // Urgent kinds first, in the list's order; within a kind, and for the rest, the queue's.
    std::stable_sort(rows.begin(), rows.end(), [](const QueueRow& x, const QueueRow& y) { return x.rank < y.rank; });
  }

  s.TimerSMS.stop();
  int count = 0, refusals = 0;
  QString lastRefusal;
  QStringList unsendableRows;
  inBatch = true;
  // Every provider call of the batch to one endpoint goes over one connection.
  const HttpClient::ConnectionReuse connections;
  const bool showProgress = rows.size() > batchprogress::kShownAbove;
  const QString progressFile = batchprogress::recordPath();
  batchprogress::Estimator estimate;
  QElapsedTimer sinceProgress, sinceRecord;
  const auto tellProgress = [&](int remaining, bool done) {
    if (!showProgress)
      return;
    BatchProgress p{count, remaining, estimate.secondsLeft(remaining), done};
    if (done) {
      p.secondsLeft.reset();
      batchprogress::removeRecord(progressFile);
      op.batchProgress(p);
      return;
    }
    if (sinceProgress.isValid() && sinceProgress.elapsed() < 250)
      return;
    sinceProgress.start();
    op.batchProgress(p);
    if (!sinceRecord.isValid() || sinceRecord.elapsed() >= 1000) {
      sinceRecord.start();
      batchprogress::writeRecord(progressFile, p, heldCount, Clock::now());
    }
  };
  qsizetype next = 0;
  const auto restore = qScopeGuard([&] {
    inBatch = false;
    tellProgress(int(rows.size() - next), true);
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
    history().flush();
  });
  // The row the operator is correcting in the list goes out once saved, never before.
  QString keyInEdit;
  if (dm.tSMS.state() == Dataset::State::Edit && dm.tSMS.recNo() >= 0) {
    const int keyColumn = dm.tSMS.fieldIndex(dm.KeyField);
    if (keyColumn >= 0)
      keyInEdit = dm.tSMS.storedValueAt(dm.tSMS.recNo(), keyColumn).toString();
  }
  int pause = rowPause();
  // Urgent rows queued while a long batch runs go next: the queue is looked at again at least
  // this often (and no less often than the scan would look at it).
  const int lookMs = s.TimerSMS.interval() > 0 ? std::min(kUrgentLookMs, s.TimerSMS.interval()) : kUrgentLookMs;
  QElapsedTimer sinceLook;
  sinceLook.start();
  tellProgress(int(rows.size()), false);
  try {
    bool first = true;
    for (; next < rows.size(); ++next) {
      if (!op.taramaDown() || stopRequested)
        break;
      if (next > 0 && sinceLook.elapsed() >= lookMs) {
        if (byKind)
          lookForUrgent(provider, priority, rows, next, known);
        pause = rowPause();  // an edited pace takes effect within the batch
        sinceLook.restart();
      }
      // A copy: a look may insert rows into the list while this one is sent.
      const QueueRow row = rows[next];
      // The database file was replaced meanwhile: another copy may be sending from the new one.
      if (!queueLock.stillHeld())
        RaiseError(QStringLiteral("Veritabanı dosyası gönderim sırasında değiştirilmiş, kuyruk kilidi "
                                  "geçersiz kaldı; gönderim bu satırda durdu, bir sonraki taramada "
                                  "kilit yeniden alınır."));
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
      estimate.rowDone();
      tellProgress(int(rows.size() - next - 1), false);
      if (history().flushDue())
        history().flushLater();
      op.repaint();
      op.processEvents();
      // Commands that look into the journal (--status, --held) get their turn in a long pause.
      if (pause >= kJournalRestMs && outbox)
        outbox->close();
      op.pause(pause);
    }
  } catch (const std::exception& e) {
    // A call cut short because the program is closing needs no box: its row is sent once
    // more at the next start, as the journal knows.
    if (!HttpClient::lastExchange().aborted)
      say(exceptionText(e));
  }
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
