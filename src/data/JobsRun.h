#pragma once
#include <QString>

class Dataset;
class TFDM;

// The automatic SMS jobs run: loads the job list once (tSMSJOBS, kept open for the run of
// the program), then runs each active job's SELECTSQL and UPDATESQL as one command each,
// in list order. AKTIF 0 or NULL skips a job. The first failing statement raises, naming the
// job, and ends the run; statements already run stay done. A statement that is empty or only
// comments fails without being sent.
//
// The run reads the list's stored rows and never moves its current row, which belongs to the
// jobs editor: a job row the editor is editing is run with its stored texts and the edit is
// left pending (a half-typed edit is neither run nor posted); a job being inserted is not run.
//
// Each text goes to the driver as one command. SQL Server runs a multi-statement batch whole;
// SQLite's driver refuses one ("Unable to execute multiple statements at a time") and runs
// none of it.
void SQLCheck(TFDM& dm);

// The message's own id that FastApi and Turkcell get: JOBID of the list's last saved job, the
// one a run ends on; empty text with no jobs (or before the list is loaded).
QString jobsMessageId(const TFDM& dm);

// How the operator knows a job of the list: Görev "<GOREVADI>", else Görev <JOBID>, else
// "Yeni görev". Reads the row as shown (the edit buffer of the row being edited).
QString jobTitle(const Dataset& jobs, int row);
