#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include "data/PageQuery.h"

// One read of a paged list (PagedDataset): what it asks for, what it brings, and the reading
// itself, which runs on the reader's thread (PageReader) and touches nothing of the list.
namespace pageread {

using Row = QVariantList;
using pagequery::ColumnKind;

enum class JobKind {
  Open,     // the columns and the first page; waited for, with the Count after it
  Requery,  // the first page in a new order or filter (or with new columns), then a Count
  Count,    // the rows listed, counted after the first page is on the screen
  Refresh,  // the count and the pages on screen, the operator's place kept
  Pages     // pages scrolled to
};

struct Range {
  qint64 offset = 0;
  int rows = 0;
};

// What one read asks for. Built on the window's thread, run on the reader's.
struct ReadJob {
  quint64 id = 0;
  int generation = 0;
  JobKind kind = JobKind::Pages;
  pagequery::Spec spec;
  bool describe = false;  // learn the columns first
  bool count = false;
  qint64 knownCount = -1;    // for pages alone: the count the offsets refer to
  qint64 sinceVersion = -1;  // SQLite: nothing is read while the file's data version is this
  QStringList expect;        // the columns the list has now (empty: none yet)
  QList<Range> ranges;
};

struct ReadResult {
  bool unchanged = false;
  qint64 version = -1;
  bool described = false;
  bool rowid = false;
  QHash<QString, ColumnKind> kinds;
  QList<int> lengths;
  QStringList names;          // the columns the rows came with
  bool shapeChanged = false;  // a statement failed, and the table's columns are not the list's now
  qint64 count = -1;
  QList<QPair<qint64, QList<Row>>> pages;
};

// Column names alike but for letter case, in the same order.
bool sameNames(const QStringList& a, const QStringList& b);

// Runs on the reader's thread. Raises EDatabaseError; a failure because the table's columns
// changed under the job's expectation is a result (shapeChanged) instead.
ReadResult readPages(QSqlDatabase& db, const ReadJob& job);

}  // namespace pageread
