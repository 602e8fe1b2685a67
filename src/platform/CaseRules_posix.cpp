#include "platform/CaseRules.h"

#include <clocale>
#include <cstring>

void keepNeutralCaseRules() {
  // Only the character classes and case mappings: dates, numbers and messages stay the user's.
  // Set only when needed: setlocale is not to be called while other threads use the locale.
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  if (now && (std::strcmp(now, "C.UTF-8") == 0 || std::strcmp(now, "C.utf8") == 0))
    return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
    std::setlocale(LC_CTYPE, "C.utf8");
}
