#include "data/PagedDataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "data/EException.h"
#include "data/PageQuery.h"
#include "data/PageRead.h"
#include "data/PageReader.h"

using namespace pageread;

struct PagedDataset::Impl : RowSet::Core {
  PagedDataset* q = nullptr;
  QString table, condition;
  int pageSize = 200;

  // The order and filters asked for, and the last ones whose rows were read.
  QString sortField;
  bool desc = false;
  QList<QPair<QString, QString>> filters;
  QString goodSortField;
  bool goodDesc = false;
  QList<QPair<QString, QString>> goodFilters;

  QHash<QString, ColumnKind> kinds;
  bool rowid = false;

  qint64 count = 0;             // rows the database lists
  std::map<int, Row> rows;      // the rows held, by their place in the list
  QList<Row> extras;            // rows added here and saved, after the counted ones
  Row current;                  // the current row as stored; empty while not held

  // Reading.
  PageReader reader;
  int generation = 0;  // a new order, filter or opening makes earlier reads stale
  quint64 nextId = 1;
  bool inFlight = false;
  std::optional<ReadJob> whole;  // the next read of the whole list; a later one replaces it
  std::deque<ReadJob> queued;    // pages asked for by the list itself (a cursor move)
  QSet<int> wanted;              // pages asked for by a view
  bool pumpPosted = false;
  int shownFirst = 0, shownLast = -1;
  qint64 version = -1;
  bool refreshWanted = false, requeryWanted = false, reshapeWanted = false;
  QStringList reshapeNames;
  QString lastFailure;

  // Waits for reads (all of ids); the first failure among them is raised.
  struct Wait {
    QList<quint64> ids;
    bool done = false;
    std::exception_ptr failure;
    QEventLoop* loop = nullptr;
  };
  QList<Wait*> waits;

  int total() const { return int(count) + int(extras.size()) + (state == State::Insert ? 1 : 0); }

  // A row held now: counted rows from the pages, then the rows added here.
  const Row* held(int row) const {
    if (row < 0)
      return nullptr;
    if (row < count) {
      const auto it = rows.find(row);
      return it == rows.end() ? nullptr : &it->second;
    }
    const int e = row - int(count);
    return e < extras.size() ? &extras[e] : nullptr;
  }
  bool pageHeld(int page) const {
    const int first = page * pageSize;
    const int last = std::min<qint64>(count, qint64(first) + pageSize) - 1;
    return first >= count || (rows.count(first) && rows.count(last));
  }

  void setFields(const QStringList& names, const QList<int>& lens) {
    fields = names;
    index.clear();
    for (int i = 0; i < names.size(); ++i)
      index.insert(names[i].toUpper(), i);
    lengths = lens.size() == names.size() ? lens : QList<int>(names.size(), -1);
  }

  // The rows listed, counted once the first page is on the screen.
  ReadJob countJob() {
    ReadJob j = newJob(JobKind::Count);
    j.count = true;
    return j;
  }

  ReadJob newJob(JobKind kind) {
    ReadJob j;
    j.id = nextId++;
    j.generation = generation;
    j.kind = kind;
    j.spec.table = table;
    j.spec.condition = condition;
    j.spec.key = key;
    j.spec.sortColumn = sortField;
    j.spec.descending = desc;
    for (const auto& f : filters)
      j.spec.filters.append({f.first, f.second});
    j.spec.kinds = kinds;
    j.spec.rowid = rowid;
    j.expect = kind == JobKind::Open ? QStringList() : fields;
    j.knownCount = count;
    return j;
  }
  // The pages covering rows first..last.
  QList<Range> pagesFor(int first, int last) const {
    QList<Range> out;
    if (last < first)
      return out;
    const int p0 = std::max(0, first) / pageSize, p1 = std::max(0, last) / pageSize;
    out.append({qint64(p0) * pageSize, (p1 - p0 + 1) * pageSize});
    return out;
  }
  bool shownKnown() const { return shownLast >= shownFirst; }
  // A list read from its start is shown from its start: the view says which rows anew.
  void forgetShown() {
    shownFirst = 0;
    shownLast = -1;
  }

  void schedulePump() {
    if (pumpPosted)
      return;
    pumpPosted = true;
    QTimer::singleShot(0, q, [this] {
      pumpPosted = false;
      pump();
    });
  }

  void pump() {
    if (inFlight)
      return;
    if (whole) {
      ReadJob j = *whole;
      whole.reset();
      start(j);
      return;
    }
    if (!queued.empty()) {
      ReadJob j = queued.front();
      queued.pop_front();
      start(j);
      return;
    }
    if (wanted.isEmpty() || state == State::Inactive)
      return;
    // The pages near what is shown, in the list's order; pages scrolled past meanwhile go.
    QList<int> pages(wanted.begin(), wanted.end());
    wanted.clear();
    std::sort(pages.begin(), pages.end());
    const int margin = 2 * pageSize;
    QList<int> keep;
    for (int p : pages) {
      const int first = p * pageSize, last = first + pageSize - 1;
      if (first >= count || pageHeld(p))
        continue;
      if (shownKnown() && (last < shownFirst - margin || first > shownLast + margin))
        continue;
      keep << p;
    }
    if (keep.isEmpty())
      return;
    ReadJob j = newJob(JobKind::Pages);
    constexpr int kMostPages = 4;
    for (int i = 0; i < keep.size() && i < kMostPages; ++i) {
      if (!j.ranges.isEmpty() && j.ranges.last().offset + j.ranges.last().rows == qint64(keep[i]) * pageSize)
        j.ranges.last().rows += pageSize;
      else
        j.ranges.append({qint64(keep[i]) * pageSize, pageSize});
    }
    for (int i = kMostPages; i < keep.size(); ++i)
      wanted.insert(keep[i]);
    start(j);
  }

  void start(const ReadJob& job) {
    QSqlDatabase on;
    try {
      on = db();
    } catch (...) {
      finish(job, std::current_exception(), ReadResult());
      schedulePump();
      return;
    }
    inFlight = true;
    auto result = std::make_shared<ReadResult>();
    reader.post(
        on, [job, result](QSqlDatabase& reading) { *result = readPages(reading, job); }, q,
        [this, job, result](std::exception_ptr failure) {
          inFlight = false;
          finish(job, failure, *result);
          pump();
        });
  }

  void wake(quint64 id, std::exception_ptr failure) {
    for (Wait* w : waits)
      if (w->ids.removeOne(id)) {
        if (failure && !w->failure)
          w->failure = failure;
        w->done = w->ids.isEmpty();
        if (w->done && w->loop)
          w->loop->quit();
      }
  }
  // Waits for the reads with these ids, the window's events going on meanwhile.
  void waitFor(const QList<quint64>& ids) {
    Wait w;
    w.ids = ids;
    waits.append(&w);
    schedulePump();
    while (!w.done) {
      QEventLoop loop;
      w.loop = &loop;
      // The application is ending, and its loops return at once: the read is waited for here.
      if (loop.exec() == -1 && !w.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      w.loop = nullptr;
    }
    waits.removeOne(&w);
    if (w.failure)
      std::rethrow_exception(w.failure);
  }

  void report(const QString& text, bool unreachable = false) {
    if (!unreachable && text == lastFailure)
      return;
    if (!unreachable)
      lastFailure = text;
    // Told from the event loop: a box shown by a listener must not run inside this read.
    QTimer::singleShot(0, q, [self = QPointer<PagedDataset>(q), text, unreachable] {
      if (self) Q_EMIT self->readFailed(text, unreachable);
    });
  }

  void takeBackOrder() {
    const bool changedOrder = sortField != goodSortField || desc != goodDesc;
    sortField = goodSortField;
    desc = goodDesc;
    filters = goodFilters;
    if (changedOrder)
      Q_EMIT q->orderChanged();
  }
  void orderWasRead() {
    goodSortField = sortField;
    goodDesc = desc;
    goodFilters = filters;
  }

  void finish(const ReadJob& job, std::exception_ptr failure, const ReadResult& r) {
    if (job.generation != generation) {
      wake(job.id, nullptr);  // a newer order, filter or opening replaced it
      return;
    }
    if (failure) {
      if (job.kind != JobKind::Open) {
        QString text;
        bool unreachable = false, busy = false;
        try {
          std::rethrow_exception(failure);
        } catch (const EDatabaseUnreachable& e) {
          text = e.message();
          unreachable = true;
        } catch (const EDatabaseBusy&) {
          busy = true;  // the connection is another statement's now; the next read tries again
        } catch (const std::exception& e) {
          text = exceptionText(e);
        }
        if (job.kind == JobKind::Requery)
          takeBackOrder();
        if (!busy)
          report(text, unreachable);
      }
      if (job.kind == JobKind::Open) {
        // Nothing to count in a list that did not open.
        for (auto it = queued.begin(); it != queued.end();)
          if (it->kind == JobKind::Count && it->generation == job.generation) {
            wake(it->id, nullptr);
            it = queued.erase(it);
          } else {
            ++it;
          }
      }
      wake(job.id, job.kind == JobKind::Open ? failure : nullptr);
      return;
    }
    // Pages past the end of the list read nothing, and bring no columns.
    if (r.shapeChanged || (job.kind != JobKind::Open && !r.unchanged && !r.names.isEmpty() &&
                           !sameNames(r.names, fields) && !(job.kind == JobKind::Requery && job.describe))) {
      reshape(r.names);
      wake(job.id, nullptr);
      return;
    }
    if (r.unchanged) {
      wake(job.id, nullptr);
      return;
    }
    lastFailure.clear();
    switch (job.kind) {
      case JobKind::Open: applyOpen(r); break;
      case JobKind::Requery: applyRequery(job, r); break;
      case JobKind::Count: applyCount(r); break;
      case JobKind::Refresh: applyRefresh(r); break;
      case JobKind::Pages: applyPages(r); break;
    }
    evict();
    wake(job.id, nullptr);
  }

  void storePages(const ReadResult& r) {
    for (const auto& page : r.pages)
      for (qsizetype i = 0; i < page.second.size(); ++i)
        if (page.first + i < count)
          rows[int(page.first + i)] = page.second[i];
  }


  // Rows the first page brought: the count until the Count after it says more.
  static qint64 firstPageRows(const ReadResult& r) { return r.pages.isEmpty() ? 0 : r.pages.first().second.size(); }

  // The list from its first page, read anew: columns too when described.
  void takeFirstPage(const ReadResult& r, bool described) {
    Q_EMIT q->aboutToReset();
    if (described) {
      setFields(r.names, r.lengths);
      kinds = r.kinds;
      rowid = r.rowid;
    }
    count = r.count >= 0 ? r.count : firstPageRows(r);
    rows.clear();
    extras.clear();
    storePages(r);
    version = r.version;
    rec = count > 0 ? 0 : -1;
    eof = count == 0;
    current = held(rec) ? *held(rec) : Row();
    orderWasRead();
  }

  void applyOpen(const ReadResult& r) {
    takeFirstPage(r, true);
    buffer.clear();
    changed.clear();
    state = State::Browse;
    Q_EMIT q->reset();
    Q_EMIT q->stateChanged();
    Q_EMIT q->currentChanged(rec);
  }

  void applyRequery(const ReadJob& job, const ReadResult& r) {
    if (state != State::Browse) {
      requeryWanted = true;  // read again once the row is saved or dropped
      return;
    }
    takeFirstPage(r, job.describe);
    Q_EMIT q->reset();
    Q_EMIT q->currentChanged(rec);
  }

  void applyCount(const ReadResult& r) {
    if (state == State::Insert) {
      refreshWanted = true;  // the new row stays last: counted again once it is saved or dropped
      return;
    }
    const int oldTotal = total();
    const int newTotal = int(std::max<qint64>(r.count, 0)) + int(extras.size());
    if (newTotal > oldTotal)
      Q_EMIT q->rowsAboutToBeAppended(oldTotal, newTotal - 1);
    else if (newTotal < oldTotal)
      Q_EMIT q->rowsAboutToBeDropped(newTotal, oldTotal - 1);
    count = std::max<qint64>(r.count, 0);
    for (auto it = rows.lower_bound(int(count)); it != rows.end();)
      it = rows.erase(it);
    if (newTotal > oldTotal)
      Q_EMIT q->rowsAppended();
    else if (newTotal < oldTotal)
      Q_EMIT q->rowsDropped();
    if (rec >= newTotal) {
      q->moveTo(newTotal - 1);
      Q_EMIT q->currentMoved(rec);
    }
  }

  void applyRefresh(const ReadResult& r) {
    if (state != State::Browse) {
      refreshWanted = true;
      return;
    }
    const int oldTotal = total();
    const int newTotal = int(std::max<qint64>(r.count, 0));
    if (newTotal > oldTotal)
      Q_EMIT q->rowsAboutToBeAppended(oldTotal, newTotal - 1);
    else if (newTotal < oldTotal)
      Q_EMIT q->rowsAboutToBeDropped(newTotal, oldTotal - 1);
    // With more or fewer rows than before every row may have moved, and all go. With as many,
    // the rows read again are compared below, and the others go too: one row gone and one come
    // leave the count as it was and move every row between them.
    const bool same = newTotal == oldTotal && extras.isEmpty();
    if (!same)
      rows.clear();
    else
      for (auto it = rows.begin(); it != rows.end();) {
        const bool readAgain = std::any_of(r.pages.begin(), r.pages.end(), [&](const auto& page) {
          return it->first >= page.first && it->first < page.first + page.second.size();
        });
        it = readAgain ? std::next(it) : rows.erase(it);
      }
    extras.clear();
    count = newTotal;
    version = r.version;
    if (newTotal > oldTotal)
      Q_EMIT q->rowsAppended();
    else if (newTotal < oldTotal)
      Q_EMIT q->rowsDropped();
    // Only rows whose values changed are told: an idle list repaints nothing.
    for (const auto& page : r.pages) {
      int from = -1;
      for (qsizetype i = 0; i <= page.second.size(); ++i) {
        const qint64 at = page.first + i;
        bool changedRow = false;
        if (i < page.second.size() && at < count) {
          const auto it = rows.find(int(at));
          changedRow = it == rows.end() || it->second != page.second[i];
          if (changedRow)
            rows[int(at)] = page.second[i];
        }
        if (changedRow && from < 0)
          from = int(at);
        else if (!changedRow && from >= 0) {
          Q_EMIT q->rowsChanged(from, int(at) - 1);
          from = -1;
        }
      }
    }

    // The current row follows its key when it is among the rows read.
    const int keyCol = index.value(key.toUpper(), -1);
    const QVariant k = keyCol >= 0 && !current.isEmpty() ? current.value(keyCol) : QVariant();
    int at = -1;
    if (!k.isNull())
      for (const auto& [row, values] : rows)
        if (values.value(keyCol) == k) {
          at = row;
          break;
        }
    const int before = rec;
    if (at >= 0)
      rec = at;
    else if (newTotal == 0)
      rec = -1;
    else
      rec = std::clamp(rec, 0, newTotal - 1);
    eof = newTotal == 0;
    current = held(rec) ? *held(rec) : Row();
    if (rec != before)
      Q_EMIT q->currentMoved(rec);
  }

  // Pages scrolled to: only rows not held are taken (a row on the screen, perhaps with a cell
  // being typed into, is left as it is until the next refresh).
  void applyPages(const ReadResult& r) {
    for (const auto& page : r.pages) {
      int from = -1;
      for (qsizetype i = 0; i <= page.second.size(); ++i) {
        const qint64 at = page.first + i;
        const bool take = i < page.second.size() && at < count && !rows.count(int(at));
        if (take) {
          rows[int(at)] = page.second[i];
          if (from < 0)
            from = int(at);
        } else if (from >= 0) {
          Q_EMIT q->rowsChanged(from, int(at) - 1);
          from = -1;
        }
      }
    }
    if (state == State::Browse && current.isEmpty() && held(rec))
      current = *held(rec);
  }

  // The table's columns are not the list's any more: read it again with those it has.
  void reshape(const QStringList& names) {
    QStringList gone;
    for (const QString& f : fields)
      if (!names.contains(f, Qt::CaseInsensitive))
        gone << f;
    bool orderGone = false;
    if (!sortField.isEmpty() && !names.contains(sortField, Qt::CaseInsensitive)) {
      sortField.clear();
      desc = false;
      orderGone = true;
    }
    for (auto it = filters.begin(); it != filters.end();)
      it = names.contains(it->first, Qt::CaseInsensitive) ? it + 1 : filters.erase(it);
    orderWasRead();
    if (orderGone)
      Q_EMIT q->orderChanged();
    if (!gone.isEmpty())
      report(gone.size() == 1
                 ? QStringLiteral("Mesaj listesinin %1 sütunu veritabanındaki tabloda artık yok; liste kalan "
                                  "sütunlarıyla yeniden okundu.")
                       .arg(gone.first())
                 : QStringLiteral("Mesaj listesinin %1 sütunları veritabanındaki tabloda artık yok; liste kalan "
                                  "sütunlarıyla yeniden okundu.")
                       .arg(gone.join(QStringLiteral(", "))));
    if (state != State::Browse) {
      reshapeWanted = true;
      return;
    }
    requery(true);
  }

  // The whole list read anew from its first page (a new order, filter or columns).
  void requery(bool describeColumns) {
    ++generation;
    wanted.clear();
    queued.clear();
    const int span = shownKnown() ? shownLast - shownFirst + 1 : pageSize;
    forgetShown();
    ReadJob j = newJob(JobKind::Requery);
    j.describe = describeColumns;
    j.ranges = pagesFor(0, std::max(pageSize, span) - 1);
    whole = j;
    queued.push_back(countJob());
    schedulePump();
  }

  // Back to browsing: what waited for the row being edited is done now.
  void afterBrowse() {
    if (reshapeWanted) {
      reshapeWanted = false;
      requery(true);
    } else if (requeryWanted) {
      requeryWanted = false;
      requery(false);
    } else if (refreshWanted) {
      refreshWanted = false;
      q->refresh();
    }
  }

  // Rows far from what is shown go; the current row is kept apart (current).
  void evict() {
    if (!shownKnown())
      return;
    const int keepFirst = shownFirst - 2 * pageSize, keepLast = shownLast + 2 * pageSize;
    for (auto it = rows.begin(); it != rows.end();)
      it = it->first < keepFirst || it->first > keepLast ? rows.erase(it) : std::next(it);
  }

  // Reads the current row when it is not held (waited for).
  void loadCurrent() {
    if (!current.isEmpty() || rec < 0)
      return;
    if (const Row* r = held(rec)) {
      current = *r;
      return;
    }
    if (rec >= count)
      return;
    ReadJob j = newJob(JobKind::Pages);
    j.ranges = pagesFor(rec, rec);
    queued.push_back(j);
    waitFor({j.id});
    if (const Row* r = held(rec))
      current = *r;
  }
};

PagedDataset::PagedDataset(const QString& name, QObject* parent) : RowSet(parent), d(std::make_unique<Impl>()) {
  d->q = this;
  d->name = name;
  setObjectName(name);
}

PagedDataset::~PagedDataset() = default;

RowSet::Core& PagedDataset::core() const { return *d; }

void PagedDataset::setSource(const QString& table, const QString& condition) {
  d->table = table;
  d->condition = condition;
}
QString PagedDataset::sql() const {
  return QStringLiteral("select * from ") + d->table + QStringLiteral(" where ") + d->condition;
}
void PagedDataset::setPageSize(int rows) { d->pageSize = std::max(1, rows); }
int PagedDataset::pageSize() const { return d->pageSize; }

bool PagedDataset::orderable(const QString& field) const { return fieldIndex(field) >= 0; }

void PagedDataset::orderBy(const QString& field, Qt::SortOrder order) {
  const bool descending = !field.isEmpty() && order == Qt::DescendingOrder;
  if (field.compare(d->sortField, Qt::CaseInsensitive) == 0 && descending == d->desc)
    return;
  if (d->state == State::Inactive) {
    d->sortField = field;
    d->desc = descending;
    d->orderWasRead();
    return;
  }
  saveBeforeReopen();
  d->sortField = field;
  d->desc = descending;
  d->requery(false);
}

QString PagedDataset::orderField() const { return d->sortField; }
Qt::SortOrder PagedDataset::orderDirection() const { return d->desc ? Qt::DescendingOrder : Qt::AscendingOrder; }

void PagedDataset::setFilters(const QList<QPair<QString, QString>>& filters) {
  QList<QPair<QString, QString>> kept;
  for (const auto& f : filters)
    if (!f.second.isEmpty())
      kept << f;
  if (kept == d->filters)
    return;
  if (d->state == State::Inactive) {
    d->filters = kept;
    d->orderWasRead();
    return;
  }
  saveBeforeReopen();
  d->filters = kept;
  d->requery(false);
}

QList<QPair<QString, QString>> PagedDataset::filters() const { return d->filters; }

void PagedDataset::setShownRows(int first, int last) {
  d->shownFirst = std::max(0, first);
  d->shownLast = std::max(d->shownFirst - 1, last);
  if (d->state == State::Inactive || !d->shownKnown())
    return;
  // A margin of half a page each way is read before it is scrolled to.
  const int from = std::max(0, d->shownFirst - d->pageSize / 2);
  const int to = std::min<qint64>(d->count - 1, qint64(d->shownLast) + d->pageSize / 2);
  for (int p = from / d->pageSize; to >= 0 && p <= to / d->pageSize; ++p)
    if (!d->pageHeld(p))
      d->wanted.insert(p);
  d->evict();
  if (!d->wanted.isEmpty())
    d->schedulePump();
}

void PagedDataset::open() {
  if (d->state != State::Inactive)
    return;
  if (beforeOpen)
    beforeOpen();
  ++d->generation;
  d->wanted.clear();
  d->queued.clear();
  d->forgetShown();
  d->refreshWanted = d->requeryWanted = d->reshapeWanted = false;
  ReadJob j = d->newJob(JobKind::Open);
  j.describe = true;
  j.ranges = d->pagesFor(0, d->pageSize - 1);
  d->whole = j;
  const ReadJob counting = d->countJob();
  d->queued.push_back(counting);
  const int generation = d->generation;
  d->waitFor({j.id, counting.id});
  if (d->state != State::Inactive && d->generation == generation && afterOpen)
    afterOpen();
}

void PagedDataset::close() {
  if (d->state == State::Inactive)
    return;
  ++d->generation;
  d->whole.reset();
  d->queued.clear();
  d->wanted.clear();
  d->refreshWanted = d->requeryWanted = d->reshapeWanted = false;
  d->forgetShown();
  Q_EMIT aboutToReset();
  d->rows.clear();
  d->extras.clear();
  d->count = 0;
  d->rec = -1;
  d->eof = true;
  d->current.clear();
  d->buffer.clear();
  d->changed.clear();
  d->state = State::Inactive;
  Q_EMIT reset();
  Q_EMIT stateChanged();
}

void PagedDataset::refresh() {
  if (d->state == State::Inactive)
    return;
  if (d->state != State::Browse) {
    d->refreshWanted = true;
    return;
  }
  // A read of the whole list that has not begun yet will see what this one would; one under
  // way may have begun before the change this one is for.
  if (d->whole)
    return;
  ReadJob j = d->newJob(JobKind::Refresh);
  j.count = true;
  j.sinceVersion = d->version;
  // The rows on the screen, and some around them so that the current row is found when rows
  // came or went before it.
  constexpr int kAround = 50;
  const auto around = [](int first, int last) {
    const int from = std::max(0, first - kAround);
    return Range{from, last + kAround - from + 1};
  };
  j.ranges = {d->shownKnown() ? around(d->shownFirst, d->shownLast) : Range{0, d->pageSize}};
  const Range& shown = j.ranges.first();
  if (d->rec >= 0 && d->rec < d->count && (d->rec < shown.offset || d->rec >= shown.offset + shown.rows))
    j.ranges.append(around(d->rec, d->rec));
  d->whole = j;
  d->schedulePump();
}

int PagedDataset::recordCount() const { return d->state == State::Inactive ? 0 : d->total(); }

QVariant PagedDataset::valueAt(int row, int column) const {
  if (row == d->rec && d->editing())
    return d->buffer[size_t(column)];
  if (const Row* r = d->held(row))
    return r->value(column);
  if (row >= 0 && row < d->count && d->state != State::Inactive) {
    d->wanted.insert(row / d->pageSize);
    d->schedulePump();
  }
  return QVariant();
}

QVariant PagedDataset::storedValueAt(int row, int column) const {
  if (row == d->rec && !d->current.isEmpty())
    return d->current.value(column);
  const Row* r = d->held(row);
  return r ? r->value(column) : QVariant();
}

bool PagedDataset::rowHeld(int row) const { return d->held(row) != nullptr; }
int PagedDataset::heldRows() const { return int(d->rows.size()) + int(d->extras.size()); }

bool PagedDataset::holdCurrent() const {
  d->loadCurrent();
  return !d->current.isEmpty();
}

void PagedDataset::rowAdded(int row) {
  Q_UNUSED(row);  // counted by total() while it is being added
  d->current.clear();
}

void PagedDataset::rowStored(bool inserted, const std::vector<QVariant>& values) {
  const Row stored(values.begin(), values.end());
  if (inserted)
    d->extras.append(stored);
  else if (d->rec < d->count)
    d->rows[d->rec] = stored;
  else
    d->extras[d->rec - int(d->count)] = stored;
  d->current = stored;
}

void PagedDataset::rowTakenOut(int row) {
  if (row < d->count) {
    std::map<int, Row> shifted;
    for (auto& [at, values] : d->rows)
      if (at != row)
        shifted.emplace(at > row ? at - 1 : at, std::move(values));
    d->rows = std::move(shifted);
    --d->count;
  } else if (row - int(d->count) < d->extras.size()) {
    d->extras.removeAt(row - int(d->count));
  }  // else a new row nobody saved: never held
}

void PagedDataset::cursorMoved() { d->current = d->held(d->rec) ? *d->held(d->rec) : Row(); }

void PagedDataset::editEnded() { d->afterBrowse(); }

bool PagedDataset::reading() const {
  return d->inFlight || d->whole || !d->queued.empty() || !d->wanted.isEmpty() || d->pumpPosted;
}

bool PagedDataset::waitForReads(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (reading()) {
    if (clock.elapsed() > timeoutMs)
      return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}
