/*
 * The constructor takes a global atom as id, registers Print Screen for this thread and installs
 * Impl as a native event filter. The filter claims only WM_HOTKEY messages carrying that id while
 * held, and calls onPressed. unregisterKey clears held, so later messages pass through. The
 * destructor unregisters first, then removes the filter.
 */
#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include "platform/HotKey.h"

// Windows: a global atom names the key; RegisterHotKey with no window delivers WM_HOTKEY to
// the thread's queue, where the native event filter sees it.
struct HotKey::Impl final : QAbstractNativeEventFilter {
  std::function<void()> onPressed;
  int id = 0;
  bool held = false;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "windows_generic_MSG" && type != "windows_dispatcher_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // wParam carries the id given to RegisterHotKey.
    if (msg->message != WM_HOTKEY || !held || static_cast<int>(msg->wParam) != id) return false;
    if (onPressed) onPressed();
    return true;
  }
};

HotKey::HotKey(std::function<void()> onPressed) : d(std::make_unique<Impl>()) {
  d->onPressed = std::move(onPressed);
  d->id = GlobalAddAtomW(L"Ulakhan");
  // On failure held stays false; the filter is still installed but claims nothing.
  d->held = RegisterHotKey(nullptr, d->id, 0, VK_SNAPSHOT) != 0;
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->installNativeEventFilter(d.get());
}

HotKey::~HotKey() {
  unregisterKey();
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->removeNativeEventFilter(d.get());
}

int HotKey::hotkeyId() const { return d->id; }
bool HotKey::registered() const { return d->held; }

void HotKey::unregisterKey() {
  if (!d->held) return;
  UnregisterHotKey(nullptr, d->id);
  d->held = false;
}
