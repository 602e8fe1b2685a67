#include "platform/HotKey.h"

// Systems without a global key facility (Wayland, offscreen): nothing is registered.
struct HotKey::Impl {};

HotKey::HotKey(std::function<void()>) : d(std::make_unique<Impl>()) {}
HotKey::~HotKey() = default;
int HotKey::hotkeyId() const { return 0; }
bool HotKey::registered() const { return false; }
void HotKey::unregisterKey() {}
