#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/HttpClient.h"
#include "sending/Outbox.h"
#include "sending/SendHistory.h"

class TFDM;
class Operator;

// The scan cycle: the timer, the send pass, the jobs run and the delivery status check.
// Non-visual; the main window forwards its commands here and implements Operator. Every
// command may raise (EException, database, transport and SOAP errors): the window runs each
// through its error guard, including the timer's tick, which it connects itself
// (TimerSMS.timeout -> guarded TimerSMSTimer). Lives as long as the window; the TFDM and the
// Operator must outlive it.
class TSender : public QObject {
  Q_OBJECT
 public:
  TSender(TFDM& dm, Operator& op, QObject* parent = nullptr);
  ~TSender() override;

  // Created stopped, with a period of 5000 ms until the first show sets the configured one;
  // a period of 0 (never fires) is never started.
  QTimer TimerSMS;

  void TimerSMSTimer();   // send pass, then the status check (skipped when the pass raises)
  void LBAktarClick();    // one send pass (batch)
  void btnTaramaClick();  // apply the toggle state, or refuse without credentials
  void sbYeniClick();     // stop sending and append a row to tSMS
  void SQLCheck();        // run the active automatic jobs
  void SMSDurumKontrol(); // delivery status check

  // The form post of the HTTP POST gateway: posts Parameters to "SMS Post URL" with ht and
  // returns the reply body; failures raise "<" + URL + "> Sayfa Açılamadı." + cause.
  QString URLPostSMS(const QList<HttpClient::Field>& Parameters);

  // The outbox journal beside the program.
  static QString outboxPath();

  // Messages held back for the operator (outcome unknown after their one resend), oldest
  // first, with the row's text as the queue holds it now (empty when the row is gone).
  struct HeldRow {
    QString key;
    QString phone;
    QString text;
    QDateTime started;  // when the last call began
    int resends = 0;
    QString provider;
  };
  QList<HeldRow> heldBack();
  // The operator's decisions on one held message (window and command line alike); each
  // raises EException when no message is held under key.
  // Send once more: the next pass sends it (a single further call). Needs no queue lock: a
  // pass of another copy sees the release at its next row.
  void releaseHeld(const QString& key);
  // Mark as sent without sending: the row's flag is written as a pass writes it (sent date,
  // LOG line where the LOG is kept, a note in the answer column), then the journal entry
  // goes. Under the queue lock: raises when another copy holds it, or when the database
  // cannot be written (the message then stays held). A row gone, marked by someone else or
  // now holding another message under the same key is not written; the entry goes.
  void markHeldSent(const QString& key);

  // The form-post client: its cookies live as long as this object.
  HttpClient& ht();

  // True while a send pass or a status check runs (a caller that wants to stop cleanly waits
  // for it to end: the current row is never left half done).
  bool busy() const;
  // Ends the work under way as soon as the current row is done (its provider call answered,
  // its row written): the walk stops, the tick's status check is skipped, no new tick starts.
  // For a program that is closing; idle() follows when busy() turns false.
  void requestStop();

  // The pause after each row of a batch: "Gönderim Arası Bekleme (ms)" (default 500), unless
  // set here (benchmarks and tests; a negative value goes back to the setting).
  void setRowPauseMs(int ms);
  int rowPauseMs() const;
  // Read time-out of the form post (5000 ms); tests shorten it.
  void setFormPostTimeoutMs(int ms);
  // How long the send history waits on a file that cannot be written (SendHistory::Patience);
  // tests shorten it.
  void setHistoryPatience(const SendHistory::Patience& patience);

 Q_SIGNALS:
  // A send pass or a status check has ended (busy() is false again).
  void idle();

 private:
  struct Impl;
  class Turn;
  std::unique_ptr<Impl> d;
};
