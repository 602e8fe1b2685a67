/*
 * Lists the sender's held-back messages in a read-only, single-selection table and acts on the
 * selected row's key. Both action buttons run inside guarded(), so a failing sender call shows an
 * error box and the dialog stays open; each completed decision reloads the table from heldBack().
 * The buttons are enabled only while a row with a non-empty key is selected.
 */
#include "ui/HeldBackDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Prompts.h"
#include "sending/TSender.h"
#include "ui/Guard.h"

HeldBackDialog::HeldBackDialog(TSender& sender, QWidget* parent) : QDialog(parent), m_sender(sender) {
  setObjectName(QStringLiteral("HeldBackDialog"));
  setWindowTitle(QStringLiteral("Bekletilen Mesajlar"));
  resize(820, 360);
  auto* v = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral(
      "Bu mesajların sağlayıcıya ulaşıp ulaşmadığı bilinmiyor: bir kez yeniden gönderildiler ve "
      "yine yanıt alınamadı. Kendiliğinden bir daha gönderilmezler. Her biri için karar veriniz: "
      "bir kez daha gönderilsin, ya da alıcıya ulaştığını biliyorsanız göndermeden gönderilmiş sayılsın."),
      this);
  intro->setWordWrap(true);
  v->addWidget(intro);
  table = new QTableWidget(0, 5, this);
  table->setObjectName(QStringLiteral("heldTable"));
  table->setHorizontalHeaderLabels({QStringLiteral("Anahtar"), QStringLiteral("Telefon"), QStringLiteral("Mesaj"),
                                    QStringLiteral("Zaman"), QStringLiteral("Neden")});
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(table, 1);
  auto* buttons = new QDialogButtonBox(this);
  btnSendAgain = buttons->addButton(QStringLiteral("Bir Kez Daha Gönder"), QDialogButtonBox::ActionRole);
  btnSendAgain->setObjectName(QStringLiteral("btnSendAgain"));
  btnSendAgain->setToolTip(QStringLiteral("Seçili mesaj bir sonraki taramada bir kez daha gönderilir"));
  btnMarkSent = buttons->addButton(QStringLiteral("Göndermeden Gönderilmiş Say"), QDialogButtonBox::ActionRole);
  btnMarkSent->setObjectName(QStringLiteral("btnMarkSent"));
  btnMarkSent->setToolTip(QStringLiteral("Seçili mesaj gönderilmeden gönderilmiş olarak işaretlenir"));
  QPushButton* close = buttons->addButton(QStringLiteral("Kapat"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("btnClose"));
  v->addWidget(buttons);
  // The key is read at click time, so the action applies to the row selected at that moment.
  connect(btnSendAgain, &QPushButton::clicked, this, [this] { guarded([this] { sendAgain(selectedKey()); }); });
  connect(btnMarkSent, &QPushButton::clicked, this, [this] { guarded([this] { markSent(selectedKey()); }); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(table, &QTableWidget::itemSelectionChanged, this, &HeldBackDialog::updateButtons);
  // A failure to read the held messages shows an error box and leaves an empty table, and the
  // dialog is still built.
  guarded([this] { reload(); });
}

void HeldBackDialog::reload() {
  // Clearing the table and disabling the buttons first leaves an empty table with disabled buttons
  // if heldBack() throws.
  table->setRowCount(0);
  updateButtons();
  const QList<TSender::HeldRow> rows = m_sender.heldBack();
  table->setRowCount(int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    const TSender::HeldRow& r = rows[i];
    const QString why =
        QStringLiteral("Sonucu bilinmiyor: %1 kez yeniden gönderildi, yine yanıt alınamadı (%2)")
            .arg(QString::number(r.resends), r.provider);
    // The start time is shown in local time as day.month.year hour:minute:second.
    const QString when = QLocale(QLocale::Turkish).toString(r.started.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // A null text marks a message whose row no longer exists, shown as a placeholder; an empty but
    // non-null text stays empty.
    const QStringList cells{r.key, r.phone, r.text.isNull() ? QStringLiteral("(satır artık yok)") : r.text, when, why};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // The tooltip holds the full text of a cell that the column width cuts off.
      item->setToolTip(cells[c]);
      table->setItem(i, c, item);
    }
  }
  table->resizeColumnsToContents();
  // After fitting, the message column is capped at 300 pixels; the last column stretches to fill
  // the rest.
  if (table->columnWidth(2) > 300) table->setColumnWidth(2, 300);
  // Selecting the first row enables both buttons at once.
  if (!rows.isEmpty()) table->selectRow(0);
  updateButtons();
}

QString HeldBackDialog::selectedKey() const {
  const QList<QTableWidgetItem*> items = table->selectedItems();
  // Any selected cell gives its row, and the key is always taken from column 0 of that row.
  return items.isEmpty() ? QString() : table->item(items.first()->row(), 0)->text();
}

void HeldBackDialog::updateButtons() {
  const bool any = !selectedKey().isEmpty();
  btnSendAgain->setEnabled(any);
  btnMarkSent->setEnabled(any);
}

void HeldBackDialog::sendAgain(const QString& key) {
  if (key.isEmpty()) return;
  m_sender.releaseHeld(key);
  reload();
}

void HeldBackDialog::markSent(const QString& key) {
  if (key.isEmpty()) return;
  // Only marking as sent asks for confirmation; any answer but Yes leaves the message held.
  if (!prompts::current().askYesNo(
          QStringLiteral("%1 anahtarlı mesaj gönderilmeden gönderilmiş sayılacak ve bir daha "
                         "gönderilmeyecek. Emin misiniz?")
              .arg(key)))
    return;
  m_sender.markHeldSent(key);
  reload();
}
