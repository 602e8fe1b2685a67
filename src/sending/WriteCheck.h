#pragma once
#include <QStringList>

#include "sending/SendRules.h"

class TFDM;

// Whether a send pass could write what it writes after a provider took a message: the answer
// columns, the sent flag (and date), in the tables the settings name. Asked before the first
// provider call of a pass, so no message goes out that could not be marked; `--check` asks the
// same. The statements change no row.
namespace writecheck {

QStringList statements(const TFDM& dm, sendrules::SendProvider provider);

// Runs the statements; the first failure raises EException, in words the operator can act on,
// with the database's own text after them.
void check(TFDM& dm, sendrules::SendProvider provider);

}  // namespace writecheck
