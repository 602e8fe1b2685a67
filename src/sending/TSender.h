#pragma once
#include <QObject>
#include <QTimer>

class TFDM;
class Operator;

// The scan cycle: the timer, the send pass, the jobs run and the delivery status check.
// Non-visual; the main window forwards its commands here and implements Operator.
class TSender : public QObject {
  Q_OBJECT
 public:
  TSender(TFDM& dm, Operator& op, QObject* parent = nullptr);
  ~TSender() override;

  // Created stopped; the first show sets the interval (ms).
  QTimer TimerSMS;

  void TimerSMSTimer();   // send pass, then the status check
  void LBAktarClick();    // one send pass (batch)
  void btnTaramaClick();  // apply the toggle state, or refuse without credentials
  void sbYeniClick();     // stop sending and append a row to tSMS
  void SQLCheck();        // run the active automatic jobs
  void SMSDurumKontrol(); // delivery status check

  // The per-row pause of a batch; benchmarks set 0.
  void setRowPauseMs(int ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
