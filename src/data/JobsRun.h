#pragma once

class TFDM;

// The automatic SMS jobs run: loads the job list once (tSMSJOBS, kept open for the run of
// the program), then runs each active job's SELECTSQL and UPDATESQL as one command each,
// in list order. AKTIF 0 or NULL skips a job. The first failing statement raises and ends
// the run; statements already run stay done. Afterwards the current row is the last job,
// so tSMSJOBS.text("JOBID") is that job's id (empty text with no jobs).
//
// A job row the jobs editor is editing is run with its stored texts and the edit is left
// pending (a half-typed edit is neither run nor posted); a job being inserted is not run.
// The cursor is then left where the editor has it.
//
// Each text goes to the driver as one command. SQL Server runs a multi-statement batch;
// SQLite's driver refuses one ("Unable to execute multiple statements at a time") and runs
// none of it.
void SQLCheck(TFDM& dm);
