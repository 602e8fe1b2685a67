#pragma once
#include <QObject>
#include <QString>
#include <functional>

#include "console/ConsoleLog.h"
#include "platform/Prompts.h"
#include "sending/Operator.h"

class QEventLoop;

namespace console {

// The send path's window, without a window: what the status bar and the progress bar would
// show goes to the log as information, every box's text as an error. Nothing waits for a
// click. The toggle is a flag; stop() releases it and ends a pause under way, so a running
// pass ends after its current row. The log must outlive it.
class ConsoleOperator final : public QObject, public Operator {
  Q_OBJECT
 public:
  explicit ConsoleOperator(Log& log, QObject* parent = nullptr);

  bool taramaDown() const override { return m_down; }
  void setTaramaDown(bool down) override { m_down = down; }
  void setTaramaCaption(const QString&) override {}
  // The window's own date and time in front of the text is dropped: the log line has one.
  void setStatusText(const QString& text) override;
  void setProgress(bool marquee, const QString& text) override;
  void showMessage(const QString& text) override;
  void repaint() override {}
  // Runs the event loop once, so a stop request arriving during a pass is seen.
  void processEvents() override;
  // Waits in the event loop; stop() ends the wait at once.
  void pause(int ms) override;

  // One line per message: sent as information; resent, refused, held back and skipped as
  // warnings; the row's key, the phone masked but for its last four digits, the provider, and
  // its answer or the reason.
  void messageEvent(const MessageEvent& event) override;
  // A warning when the send history cannot be written, information when it can again.
  void historyTrouble(const QString& text) override;
  // A long batch's progress goes to statusChanged (systemd's status line), not to the log:
  // one line per row would drown it.
  void batchProgress(const BatchProgress& progress) override;

  void stop();

  // Told each new status-bar text (without its time): the service hands it to systemd.
  std::function<void(const QString&)> statusChanged;
  // Told when a row of a pass is done (the pause after it begins).
  std::function<void()> rowDone;

 private:
  Log& m_log;
  QString m_status;
  bool m_down = false;
  QString m_progress;
  QEventLoop* m_pause = nullptr;
};

// Boxes of the core, as log lines: a plain box as a warning, the error box as an error (with
// the error box's full stop), a question as a warning answered No.
class ConsolePrompts final : public Prompts {
 public:
  explicit ConsolePrompts(Log& log) : m_log(log) {}
  void showMessage(const QString& text) override;
  void showError(const QString& text) override;
  bool askYesNo(const QString& question) override;

 private:
  Log& m_log;
};

// phone with every digit but the last four replaced by "*"; other characters stay.
QString maskedPhone(const QString& phone);

// The log line of one message's outcome, without the level.
QString messageEventText(const MessageEvent& event);

// The status bar's text without the date and time the send pass puts in front of it (and
// the " : " after them); text unchanged when it does not start with now's date and time, or
// with the second before.
QString statusWithoutTime(const QString& text, const QDateTime& now);

}  // namespace console
