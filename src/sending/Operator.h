#pragma once
#include <QString>

#include "sending/BatchProgress.h"

// What became of one queued message in a send pass: the service logs each, the window counts
// the refusals and the held-back rows.
struct MessageEvent {
  enum class Kind {
    Sent,      // the provider took it; the row is marked
    Refused,   // the provider's answer refuses it; the row is marked, as the provider answered
    Resent,    // sent once more after an unknown outcome (a time-out, a dropped connection)
    HeldBack,  // outcome unknown after its one resend: not sent again until the operator says
    Skipped    // cannot be sent as it stands (no phone, no text, no key); nothing written
  };
  Kind kind = Kind::Sent;
  QString key;       // the row's key, as text
  QString phone;     // as stored in the row (loggers mask it)
  QString provider;  // the provider's name
  QString detail;    // the provider's answer, or why it was held back or skipped
};

// What the send path needs from the main window. TFMain implements it; tests and benchmarks
// use a recording fake, so the whole send path runs headless.
class Operator {
 public:
  virtual ~Operator() = default;

  // The start/stop toggle "Gönderimi Başlat" (btnTarama): down means sending is active.
  virtual bool taramaDown() const = 0;
  virtual void setTaramaDown(bool down) = 0;
  virtual void setTaramaCaption(const QString& caption) = 0;

  // First panel of the status bar.
  virtual void setStatusText(const QString& text) = 0;
  // The progress bar of the status bar: marquee (sending active) or solid, with its text.
  virtual void setProgress(bool marquee, const QString& text) = 0;

  // Plain message box (application title, OK, no icon); modal.
  virtual void showMessage(const QString& text) = 0;

  // Repaint the window; let it process pending user-interface messages once.
  virtual void repaint() = 0;
  virtual void processEvents() = 0;
  // The pause after each row ("Gönderim Arası Bekleme (ms)"; benchmarks set zero).
  virtual void pause(int ms) = 0;

  // One message's outcome, as it happens. Nothing by default.
  virtual void messageEvent(const MessageEvent& event) {}
  // How many messages are held back for the operator now (after every pass that looked).
  virtual void setHeldBack(int count) {}
  // How far a batch of more than 50 rows has come, as it goes (a few times a second at most),
  // and once more with done set when it ends. Nothing by default.
  virtual void batchProgress(const BatchProgress& progress) {}
  // The send history cannot be written (why, in words for the operator), told once when the
  // trouble begins; an empty text when it can again. Sending goes on either way: nothing here
  // may wait for a person. Nothing by default.
  virtual void historyTrouble(const QString& text) {}
  // The queue was read for a pass: a list showing it reads it again, unless the operator is
  // typing into it (the typing is theirs, never the pass's). Nothing without a list.
  virtual void refreshList() {}
};
