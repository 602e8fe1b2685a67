#pragma once
#include <QString>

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
  // The pause after each row (500 ms in the program; benchmarks set zero).
  virtual void pause(int ms) = 0;
};
