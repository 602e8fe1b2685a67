/*
 * Test double for Operator that records what the send path asks of a window instead of drawing
 * anything. Texts, captions, messages, progress pairs, pauses, events and batches are appended to
 * lists in call order, and repaints and processEvents calls are counted. The tarama toggle is a
 * plain flag that starts true. Two optional hooks let a test act in the middle of a send:
 * onProcessEvents gets the running call count, and onBatchProgress gets each batch after it is
 * stored.
 */
#pragma once
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

#include "sending/Operator.h"

// Records what the send path asks of the window; the toggle is a plain flag.
class FakeOperator final : public Operator {
 public:
  bool down = true;
  QStringList statusTexts, messages, captions;
  QList<QPair<bool, QString>> progress;
  int repaints = 0, processEventsCalls = 0;
  QList<int> pauses;
  std::function<void(int call)> onProcessEvents;

  bool taramaDown() const override { return down; }
  void setTaramaDown(bool d) override { down = d; }
  void setTaramaCaption(const QString& c) override { captions << c; }
  void setStatusText(const QString& t) override { statusTexts << t; }
  void setProgress(bool marquee, const QString& t) override { progress << qMakePair(marquee, t); }
  void showMessage(const QString& t) override { messages << t; }
  void repaint() override { ++repaints; }
  void processEvents() override {
    ++processEventsCalls;
    // The hook runs after the counter is bumped, so the first call passes 1.
    if (onProcessEvents)
      onProcessEvents(processEventsCalls);
  }
  void pause(int ms) override { pauses << ms; }
  void messageEvent(const MessageEvent& e) override { events << e; }
  void setHeldBack(int count) override { heldBack = count; }
  void batchProgress(const BatchProgress& p) override {
    batches << p;
    if (onBatchProgress)
      onBatchProgress(p);
  }

  QList<BatchProgress> batches;
  std::function<void(const BatchProgress&)> onBatchProgress;
  void historyTrouble(const QString& text) override { historyTroubles << text; }
  QStringList historyTroubles;

  QList<MessageEvent> events;
  // Stays -1 until setHeldBack is called.
  int heldBack = -1;
  int count(MessageEvent::Kind kind) const {
    int n = 0;
    // The bool comparison promotes to 0 or 1, so this adds one per matching event.
    for (const MessageEvent& e : events) n += e.kind == kind;
    return n;
  }
};

