/*
 * Does nothing where every process already has its own standard streams.
 */
#include "platform/ConsoleAttach.h"

void useParentConsole() {}
