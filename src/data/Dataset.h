#pragma once
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "data/RowSet.h"

// A static, client-side, editable result set: open() reads every row of its query into
// memory, so it is for small tables (the jobs, a few rows of a status check); the message
// lists page (PagedDataset). Editing is RowSet's. Short-lived statements run on the shared
// connection that the owner hands in; the dataset holds no cursor open between calls.
class Dataset final : public RowSet {
  Q_OBJECT
 public:
  explicit Dataset(const QString& name, QObject* parent = nullptr);

  // The query text; set by beforeOpen for the queue.
  void setSql(const QString& sql);
  QString sql() const;

  // Called at every open, before the query runs / after it succeeded.
  std::function<void()> beforeOpen;
  std::function<void()> afterOpen;

  // Reads every row. Raises EDatabaseError and stays closed on failure; an open dataset is
  // left as it is (close first to read again).
  void open() override;
  void close() override;  // drops rows (and any pending edit)

  int recordCount() const override;
  // No range check.
  QVariant valueAt(int row, int column) const override;
  QVariant storedValueAt(int row, int column) const override;

  void refresh(); // re-reads the listed rows' values by key (rows gone are dropped)

 protected:
  Core& core() const override;
  bool holdCurrent() const override;
  void rowAdded(int row) override;
  void rowStored(bool inserted, const std::vector<QVariant>& values) override;
  void rowTakenOut(int row) override;

 private:
  struct Impl;
  std::shared_ptr<Impl> d;
};
