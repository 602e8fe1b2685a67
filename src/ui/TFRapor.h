#pragma once
#include <QWidget>

#include "report/Report.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;
class ReportChart;
class TFDM;

// The report window ("Raporlar"): a period, a chart per day, the counts and times per day,
// per message kind and per provider, and the CSV export. It reads the database when opened and on "Göster", on
// the program's one connection. The data module must outlive it.
class TFRapor final : public QWidget {
  Q_OBJECT
 public:
  explicit TFRapor(TFDM& dm, QWidget* parent = nullptr);

  // Reads the report of the chosen period (errors reach the caller).
  void refresh();
  // Writes the shown report as CSV (errors reach the caller).
  void exportCsv(const QString& path) const;
  const report::Report& shown() const { return m_report; }

  QComboBox* cbDonem;
  QDateEdit* edBaslangic;
  QDateEdit* edBitis;
  QPushButton* btnGoster;
  QPushButton* btnCsv;
  QLabel* lblSaglayici;
  ReportChart* chart;
  QTabWidget* tabs;
  QTableWidget* tblGunler;
  QTableWidget* tblTurler;
  QTableWidget* tblSaglayicilar;
  QLabel* note;

 private:
  report::Period chosenPeriod() const;
  void fill();
  void exportClicked();
  TFDM& m_dm;
  report::Report m_report;
  bool m_indexChecked = false;
};
