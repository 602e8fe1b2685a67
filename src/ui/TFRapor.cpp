/*
 * Shows send statistics for a chosen period in a separate window: a chart and three tables (by
 * day, by message kind, by provider), a note on where the figures come from, and a CSV export. A
 * period choice or the "Göster" button calls refresh, which works out the period, builds the
 * report from the data module and stores it in m_report. fill then writes that stored report into
 * the provider label, the chart, the tables and the note. The export writes the same stored
 * report, so it always matches what is on screen. Each button and combo handler runs inside
 * guarded.
 */
#include "ui/TFRapor.h"

#include <QComboBox>
#include <algorithm>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/EException.h"
#include "data/TFDM.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "ui/Guard.h"
#include "ui/ReportChart.h"

namespace {

// Two lines each, so that thirteen columns fit a window 1024 pixels wide; the durations
// share a column each, median and 95 in 100 (the CSV keeps them apart).
const QStringList& countHeaders() {
  // Twelve labels that follow the label column; their order must match the order in which values()
  // emits its strings: ten counts, then the two durations.
  static const QStringList h = {QStringLiteral("Kuyruğa\nalınan"), QStringLiteral("Gönderilen"),
                                QStringLiteral("İletildi"),         QStringLiteral("Ret"),
                                QStringLiteral("İletilemedi"),      QStringLiteral("Belirsiz"),
                                QStringLiteral("Bekliyor"),         QStringLiteral("Bekletilen"),
                                QStringLiteral("SMS\n(parça)"),     QStringLiteral("Yeniden\ngönderilen"),
                                QStringLiteral("Bekleme (sn)\nmedyan / %95"),
                                QStringLiteral("Teslim (sn)\nmedyan / %95")};
  return h;
}

// Indexed like countHeaders, so entry i belongs to table column i+1; an empty string means that
// column gets no tooltip, which leaves tips only on the last three columns.
const QStringList& headerTips() {
  static const QStringList h = {
      QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
      QStringLiteral("Bir kez sonucu bilinmeyen gönderimden sonra yeniden gönderilip sağlayıcının yanıtladığı mesajlar"),
      QStringLiteral("Kuyruğa alınıştan (GTARIH) sağlayıcıya gönderime geçen saniye: ortanca ve %95 (yakın sıra)"),
      QStringLiteral("Gönderimden ilk \"iletildi\" durumunun gelişine geçen saniye: ortanca ve %95 (yakın sıra)")};
  return h;
}

// Returns twelve strings in header order; for example, a Durations with count 3, median 4 and p95
// 9 gives "4 / 9".
QStringList values(const report::Counts& c, const report::Durations& waited, const report::Durations& took) {
  QStringList out;
  for (qint64 n : {c.queued, c.sent, c.delivered, c.refused, c.undelivered, c.unknown, c.awaiting, c.held, c.parts,
                   c.resent})
    out << QString::number(n);
  // A dash where the send history timed nothing.
  for (const report::Durations& d : {waited, took})
    out << (d.count == 0 ? QStringLiteral("–")
                         : QString::number(d.median) + QStringLiteral(" / ") + QString::number(d.p95));
  return out;
}

// Builds a read-only table with one label column plus the twelve countHeaders columns, so 13 in
// all; every call builds the same layout, and only the first header differs.
QTableWidget* makeTable(const QString& firstHeader, QWidget* parent) {
  auto* t = new QTableWidget(parent);
  t->setColumnCount(1 + int(countHeaders().size()));
  t->setHorizontalHeaderLabels(QStringList{firstHeader} + countHeaders());
  for (int i = 0; i < headerTips().size(); ++i)
    if (!headerTips()[i].isEmpty())
      t->horizontalHeaderItem(i + 1)->setToolTip(headerTips()[i]);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->verticalHeader()->hide();
  // The row height comes from the current font plus 8 pixels of padding, so it follows the skin's
  // font size.
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Only the label column and the last two columns size to their contents; the count columns share
  // whatever width is left.
  t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // The two durations are wider than a count: they take what their texts need.
  for (int c = t->columnCount() - 2; c < t->columnCount(); ++c)
    t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  t->setAlternatingRowColors(true);
  return t;
}

// Fills one row: label cell first, then the twelve values right-aligned; the bold flag applies to
// every cell in the row, and the senders' tooltip goes on the label cell only.
void setRow(QTableWidget* t, int row, const QString& label, const report::Line& l, bool bold) {
  auto* first = new QTableWidgetItem(label);
  QFont f = first->font();
  f.setBold(bold);
  first->setFont(f);
  if (!l.sentBy.isEmpty())
    first->setToolTip(QStringLiteral("Gönderen: ") + l.sentBy.join(QStringLiteral(", ")));
  t->setItem(row, 0, first);
  const QStringList v = values(l.counts, l.waited, l.took);
  for (int i = 0; i < v.size(); ++i) {
    auto* item = new QTableWidgetItem(v[i]);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFont(f);
    t->setItem(row, i + 1, item);
  }
}

}  // namespace

// Starts on "Son 30 gün" with the date edits preset from today-29 to today, which is thirty days
// counting both ends; the edits stay disabled until the range choice is picked.
TFRapor::TFRapor(TFDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), m_dm(dm) {
  setObjectName(QStringLiteral("TFRapor"));
  setWindowTitle(QStringLiteral("Raporlar"));
  resize(1024, 700);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Dönem:"), this));
  cbDonem = new QComboBox(this);
  cbDonem->setObjectName(QStringLiteral("cbDonem"));
  cbDonem->addItems({QStringLiteral("Bugün"), QStringLiteral("Son 7 gün"), QStringLiteral("Son 30 gün"),
                     QStringLiteral("Tarih aralığı")});
  // This runs before the connect below, so the initial choice does not build a report when the
  // window is constructed.
  cbDonem->setCurrentIndex(2);
  top->addWidget(cbDonem);
  const QDate today = Clock::now().date();
  edBaslangic = new QDateEdit(today.addDays(-29), this);
  edBitis = new QDateEdit(today, this);
  for (QDateEdit* e : {edBaslangic, edBitis}) {
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    e->setEnabled(false);
  }
  edBaslangic->setObjectName(QStringLiteral("edBaslangic"));
  edBitis->setObjectName(QStringLiteral("edBitis"));
  top->addWidget(edBaslangic);
  top->addWidget(new QLabel(QStringLiteral("–"), this));
  top->addWidget(edBitis);
  btnGoster = new QPushButton(QStringLiteral("Göster"), this);
  btnGoster->setObjectName(QStringLiteral("btnGoster"));
  top->addWidget(btnGoster);
  top->addStretch();
  lblSaglayici = new QLabel(this);
  lblSaglayici->setObjectName(QStringLiteral("lblSaglayici"));
  top->addWidget(lblSaglayici);
  btnCsv = new QPushButton(QStringLiteral("CSV Olarak Kaydet"), this);
  btnCsv->setObjectName(QStringLiteral("btnCsv"));
  top->addWidget(btnCsv);

  chart = new ReportChart(this);
  tabs = new QTabWidget(this);
  tblGunler = makeTable(QStringLiteral("Tarih"), tabs);
  tblGunler->setObjectName(QStringLiteral("tblGunler"));
  tblTurler = makeTable(QStringLiteral("Mesaj türü (SMSTUR)"), tabs);
  tblTurler->setObjectName(QStringLiteral("tblTurler"));
  tblSaglayicilar = makeTable(QStringLiteral("Sağlayıcı"), tabs);
  tblSaglayicilar->setObjectName(QStringLiteral("tblSaglayicilar"));
  tabs->addTab(tblGunler, QStringLiteral("Günlere Göre"));
  tabs->addTab(tblTurler, QStringLiteral("Mesaj Türlerine Göre"));
  tabs->addTab(tblSaglayicilar, QStringLiteral("Sağlayıcılara Göre"));

  note = new QLabel(this);
  note->setWordWrap(true);
  note->setObjectName(QStringLiteral("lblNot"));
  QFont small = note->font();
  // The note uses a font at nine tenths of the default size.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  note->setFont(small);

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  // The chart and the tabs share the extra height in a 2 to 3 ratio.
  v->addWidget(chart, 2);
  v->addWidget(tabs, 3);
  v->addWidget(note);

  // A fixed period rebuilds at once; choosing "Tarih aralığı" only enables the date edits and
  // waits for "Göster".
  connect(cbDonem, &QComboBox::currentIndexChanged, this, [this](int index) {
    const bool range = index == 3;
    edBaslangic->setEnabled(range);
    edBitis->setEnabled(range);
    if (!range)
      guarded([this] { refresh(); });
  });
  connect(btnGoster, &QPushButton::clicked, this, [this] { guarded([this] { refresh(); }); });
  connect(btnCsv, &QPushButton::clicked, this, [this] { guarded([this] { exportClicked(); }); });
}

// The array follows the combo's item order; the clamp maps an index of -1 (nothing selected) to
// Today and keeps any index within the array.
report::Period TFRapor::chosenPeriod() const {
  const QDate today = Clock::now().date();
  static const report::PeriodChoice choices[] = {report::PeriodChoice::Today, report::PeriodChoice::Last7Days,
                                                 report::PeriodChoice::Last30Days, report::PeriodChoice::Range};
  return report::periodFor(choices[std::clamp(cbDonem->currentIndex(), 0, 3)], today, edBaslangic->date(),
                           edBitis->date());
}

// The date index is checked once per window; the flag is set only after ensureDateIndex returns,
// so if it throws, the next refresh tries again.
void TFRapor::refresh() {
  if (!m_indexChecked) {
    report::ensureDateIndex(m_dm);
    m_indexChecked = true;
  }
  const report::Period period = chosenPeriod();
  m_report = report::build(report::sourceOf(m_dm, Clock::now()), period);
  // The dates shown follow the period a choice means today.
  edBaslangic->setDate(period.from);
  edBitis->setDate(period.to);
  fill();
}

void TFRapor::fill() {
  lblSaglayici->setText(QStringLiteral("Sağlayıcı: ") + m_report.provider);
  chart->setReport(m_report);
  // One row more than there are days, for the bold total row that carries the report-wide counts,
  // durations and senders.
  tblGunler->setRowCount(int(m_report.days.size()) + 1);
  int row = 0;
  for (const report::Line& l : m_report.days)
    setRow(tblGunler, row++, l.day.toString(QStringLiteral("dd.MM.yyyy")), l, false);
  report::Line total;
  total.counts = m_report.total;
  total.waited = m_report.waited;
  total.took = m_report.took;
  total.sentBy = m_report.sentBy;
  setRow(tblGunler, row, QStringLiteral("Toplam"), total, true);
  tblTurler->setRowCount(int(m_report.kinds.size()) + 1);
  row = 0;
  // The kinds total keeps the report's durations and senders but sums its counts from the kind
  // rows.
  report::Line kindsTotal = total;
  kindsTotal.counts = report::Counts();
  for (const report::Line& l : m_report.kinds) {
    setRow(tblTurler, row++, l.kind.isEmpty() ? QStringLiteral("(türsüz)") : l.kind, l, false);
    kindsTotal.counts += l.counts;
  }
  // A held message whose row is gone has no kind: it is in the total only.
  kindsTotal.counts.held = m_report.total.held;
  setRow(tblTurler, row, QStringLiteral("Toplam"), kindsTotal, true);
  // The provider table has no total row.
  tblSaglayicilar->setRowCount(int(m_report.byProvider.size()));
  row = 0;
  for (const report::Line& l : m_report.byProvider)
    setRow(tblSaglayicilar, row++, l.provider, l, false);

  // Only one explanation is added: a history note from the builder comes first; otherwise a
  // missing history start means no history for the period; otherwise a history start after the
  // period's start means the earlier days came from the queue table only.
  QString text = QStringLiteral("Sağlayıcı ve süreler gönderim geçmişinden (Ulakhan.History.db): mesajı gerçekten "
                                "gönderen sağlayıcı; kuyruğa alınıştan gönderime ve gönderimden ilk teslim "
                                "durumunun gelişine geçen saniyeler, ortanca ve %95 (yakın sıra). ");
  if (!m_report.historyNote.isEmpty())
    text += m_report.historyNote + QStringLiteral(" Bu rapor yalnız kuyruk tablosundan sayıldı. ");
  else if (!m_report.historyFrom.isValid())
    text += QStringLiteral("Bu dönem için gönderim geçmişi yok: mesajlar kuyruk tablosundan, ayarlardaki sağlayıcıya "
                           "sayıldı, süre yok. ");
  else if (m_report.historyFrom > m_report.period.from)
    text += QStringLiteral("Gönderim geçmişi %1 gününden başlıyor; öncesi kuyruk tablosundan, ayarlardaki "
                           "sağlayıcıya sayıldı, süre yok. ")
                .arg(m_report.historyFrom.toString(QStringLiteral("dd.MM.yyyy")));
  text += QStringLiteral("Bekletilen: gönderim kaydının operatöre bıraktığı mesajlar.");
  note->setText(text);
}

// QSaveFile replaces the target only when commit succeeds, so a failed open, write or commit
// leaves any existing file as it was and raises an error with the native path and the file's error
// text.
void TFRapor::exportCsv(const QString& path) const {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(report::toCsv(m_report)) < 0 || !f.commit())
    RaiseError(QStringLiteral("Rapor kaydedilemedi: ") + QDir::toNativeSeparators(path) + QStringLiteral(" (") +
               f.errorString() + u')');
}

// The suggested name holds the period's first and last dates as yyyyMMdd and lies in the
// executable's directory; cancelling the dialog returns an empty path and nothing is written.
void TFRapor::exportClicked() {
  const QString name = QStringLiteral("Ulakhan-Rapor-%1-%2.csv")
                           .arg(m_report.period.from.toString(QStringLiteral("yyyyMMdd")),
                                m_report.period.to.toString(QStringLiteral("yyyyMMdd")));
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Raporu Kaydet"),
                                                    QDir(AppPaths::executableDir()).filePath(name),
                                                    QStringLiteral("CSV dosyası (*.csv)"));
  if (!path.isEmpty())
    exportCsv(path);
}
