#pragma once
#include <functional>
#include <memory>

// The system-wide Print Screen key that brings the main window to the front. One backend per
// system (X11, Windows, none), chosen by the build; the rest of the program sees only this.
// A registration that fails (another copy holds the key, no display) is silent: the program
// runs without the key. Owned by the main window; lives on the GUI thread.
class HotKey final {
 public:
  // Interns the atom "Ulakhan" as the key's identifier and grabs Print Screen with no
  // modifiers. onPressed runs on the GUI thread, from the event loop.
  explicit HotKey(std::function<void()> onPressed);
  ~HotKey();  // releases the key if still held

  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;

  // The atom's value (0 when the system gave none).
  int hotkeyId() const;
  bool registered() const;
  // Releases the key; a second call does nothing.
  void unregisterKey();

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};
