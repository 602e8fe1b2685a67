/*
 * Runs the jobs table's SQL to check it, and names jobs in errors and messages. SQLCheck walks
 * every saved, active job and runs its selection text, then its update text, through TFDM. It
 * stops at the first failure with an EDatabaseError that names the job and the text. jobTitle
 * builds that name, and jobsMessageId gives the last saved job number.
 */
#include "data/JobsRun.h"

#include "data/EException.h"
#include "data/TFDM.h"
#include "data/Utils.h"

namespace {

// One statement of a job; its error names the job and which of its two texts failed.
void runStatement(TFDM& dm, const Dataset& jobs, int row, int column, const QString& label) {
  // The stored value, not a pending edit, is what gets run.
  const QString text = jobs.storedValueAt(row, column).toString();
  const QString where = jobTitle(jobs, row) + QStringLiteral(" (") + label + QStringLiteral("): ");
  // A text of comments alone runs nothing on SQL Server and would pass for a success.
  if (skipSqlBlanksAndComments(text) >= text.size())
    throw EDatabaseError(where + QStringLiteral("metin boş."));
  try {
    dm.execRepeated(text);
  } catch (const std::exception& e) {
    // Any failure, whatever its type, comes back as EDatabaseError prefixed with the job and the
    // label.
    throw EDatabaseError(where + exceptionText(e));
  }
}

}  // namespace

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
  for (int row = 0; row < jobs.recordCount(); ++row) {
    // The row being inserted is not yet saved and its stored cells are still empty, so it is
    // passed over.
    if (row == jobs.recNo() && jobs.state() == Dataset::State::Insert)
      continue;
    const QVariant active = jobs.storedValueAt(row, aktif);
    // A job runs only when AKTIF is non-null and reads as a non-zero number: 1 runs, while 0 or a
    // non-numeric text is skipped.
    if (active.isNull() || active.toLongLong() == 0)
      continue;
    runStatement(dm, jobs, row, selectSql, QStringLiteral("Seçim SQL"));
    runStatement(dm, jobs, row, updateSql, QStringLiteral("Update SQL"));
  }
}

QString jobTitle(const Dataset& jobs, int row) {
  const int name = jobs.fieldIndex(QStringLiteral("GOREVADI"));
  // valueAt shows a pending edit, so a job being edited is named as typed.
  const QString text = name < 0 ? QString() : jobs.valueAt(row, name).toString();
  if (!text.trimmed().isEmpty())
    return QStringLiteral("Görev \"") + text + QLatin1Char('"');
  const int id = jobs.fieldIndex(QStringLiteral("JOBID"));
  const QVariant number = id < 0 ? QVariant() : jobs.valueAt(row, id);
  return number.isNull() ? QStringLiteral("Yeni görev") : QStringLiteral("Görev ") + number.toString();
}

QString jobsMessageId(const TFDM& dm) {
  const Dataset& jobs = dm.tSMSJOBS;
  const int column = jobs.fieldIndex(QStringLiteral("JOBID"));
  if (!jobs.active() || column < 0)
    return QString();
  // Searched from the last row so the latest saved job wins; a row being inserted has a null
  // stored JOBID and is passed over.
  for (int row = jobs.recordCount() - 1; row >= 0; --row) {
    const QVariant id = jobs.storedValueAt(row, column);
    if (!id.isNull())
      return id.toString();
  }
  return QString();
}
