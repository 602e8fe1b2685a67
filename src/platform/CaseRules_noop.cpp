#include "platform/CaseRules.h"

// Windows: the C library of the program keeps its own "C" locale (nothing sets another), and
// the driver manager matches keywords by rules of its own.
void keepNeutralCaseRules() {}
