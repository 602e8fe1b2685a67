/*
 * install overwrites a function-local static pointer; current dereferences it when it is non-null
 * and otherwise returns a static SilentPrompts, so callers always get a usable reference.
 */
#include "platform/Prompts.h"

namespace {
class SilentPrompts final : public Prompts {
 public:
  void showMessage(const QString&) override {}
  void showError(const QString&) override {}
  bool askYesNo(const QString&) override { return false; }
};

Prompts*& installed() {
  static Prompts* p = nullptr;
  return p;
}
}  // namespace

namespace prompts {
Prompts& current() {
  static SilentPrompts silent;
  return installed() ? *installed() : silent;
}
void install(Prompts* p) { installed() = p; }
}  // namespace prompts
