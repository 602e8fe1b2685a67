#include "data/JobsRun.h"

#include "data/EException.h"
#include "data/TFDM.h"

void SQLCheck(TFDM& dm) {
  Dataset& jobs = dm.tSMSJOBS;
  if (!jobs.active())
    jobs.open();
  const int aktif = jobs.fieldIndex(QStringLiteral("AKTIF"));
  const int selectSql = jobs.fieldIndex(QStringLiteral("SELECTSQL"));
  const int updateSql = jobs.fieldIndex(QStringLiteral("UPDATESQL"));
  for (int c : {aktif, selectSql, updateSql})
    if (c < 0)
      throw EDatabaseError(QStringLiteral("tSMSJOBS: AKTIF, SELECTSQL or UPDATESQL field not found"));
  const bool editing = jobs.state() != Dataset::State::Browse;
  if (!editing)
    jobs.first();
  const int count = jobs.recordCount();
  for (int row = 0; row < count; ++row) {
    if (!editing)
      jobs.setRecNo(row);
    else if (row == jobs.recNo() && jobs.state() == Dataset::State::Insert)
      continue;
    const QVariant active = jobs.storedValueAt(row, aktif);
    if (active.isNull() || active.toLongLong() == 0)
      continue;
    dm.exec(jobs.storedValueAt(row, selectSql).toString());
    dm.exec(jobs.storedValueAt(row, updateSql).toString());
  }
}
