// Qt before Xlib: Xlib's macros (Status, Bool, ...) break Qt's headers.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/HotKey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

// X11: Print Screen is grabbed on the root window through Qt's own display connection, so
// its key events arrive in Qt's event stream, where a native filter picks them out. The lock
// keys (Caps Lock, Num Lock) are modifiers on X11, so each combination is grabbed too:
// otherwise the key would stop working whenever Num Lock is on.
namespace {
const unsigned int kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int g_grabFailed = 0;
int trapError(Display*, XErrorEvent*) {
  g_grabFailed = 1;
  return 0;
}
}  // namespace

struct HotKey::Impl final : QAbstractNativeEventFilter {
  std::function<void()> onPressed;
  Display* display = nullptr;
  Window root = 0;
  int keycode = 0;
  int id = 0;
  bool held = false;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!held || type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    if (key->detail != keycode || key->event != root) return false;
    if ((key->state & ~(LockMask | Mod2Mask)) != 0) return false;
    if (onPressed) onPressed();
    return true;
  }

  void grab() {
    g_grabFailed = 0;
    XErrorHandler previous = XSetErrorHandler(trapError);
    for (unsigned int mods : kLockCombinations)
      XGrabKey(display, keycode, mods, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    held = !g_grabFailed;
    if (!held) ungrab();  // another client holds some combination: give back what we got
  }

  void ungrab() {
    XErrorHandler previous = XSetErrorHandler(trapError);
    for (unsigned int mods : kLockCombinations) XUngrabKey(display, keycode, mods, root);
    XSync(display, False);
    XSetErrorHandler(previous);
  }
};

HotKey::HotKey(std::function<void()> onPressed) : d(std::make_unique<Impl>()) {
  d->onPressed = std::move(onPressed);
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  d->display = x11 ? x11->display() : nullptr;
  if (!d->display) return;  // not on X11 (offscreen, Wayland): no key
  d->root = DefaultRootWindow(d->display);
  d->id = static_cast<int>(XInternAtom(d->display, "Ulakhan", False));
  d->keycode = XKeysymToKeycode(d->display, XK_Print);
  if (d->keycode == 0) return;
  d->grab();
  if (d->held) app->installNativeEventFilter(d.get());
}

HotKey::~HotKey() {
  unregisterKey();
  if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(d.get());
}

int HotKey::hotkeyId() const { return d->id; }
bool HotKey::registered() const { return d->held; }

void HotKey::unregisterKey() {
  if (!d->held) return;
  d->ungrab();
  d->held = false;
}
