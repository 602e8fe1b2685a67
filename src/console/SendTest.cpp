#include "console/SendTest.h"

namespace console {

int runSendTest(const QString&, const QString&) { return 1; }

}  // namespace console
