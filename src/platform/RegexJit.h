#pragma once
#include <QtGlobal>

// Under Wine a thread that ends now and then has Qt free a regular expression's JIT stack
// that is no such stack, and the process dies (in pcre2_jit_stack_free). Matching without
// the JIT keeps no stack per thread, and the program's patterns are short. Call it before
// anything matches; a value the user set stays.
inline void matchRegexWithoutJit() {
#ifdef Q_OS_WIN
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT"))
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
}
