#pragma once
#include <QDialog>

class QPushButton;
class QTableWidget;
class TSender;

// The messages held back for the operator (their outcome stayed unknown after one resend):
// key, phone, text, when, why; per row the operator sends it once more or marks it sent
// without sending. Reads the journal when shown and after each decision. Modal; the sender
// must outlive it.
class HeldBackDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit HeldBackDialog(TSender& sender, QWidget* parent = nullptr);

  // Reads the held messages anew.
  void reload();
  // The decisions, for the selected row (buttons) or a key (tests).
  void sendAgain(const QString& key);
  void markSent(const QString& key);

  QTableWidget* table;
  QPushButton* btnSendAgain;
  QPushButton* btnMarkSent;

 private:
  QString selectedKey() const;
  void updateButtons();
  TSender& m_sender;
};
