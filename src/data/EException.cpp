/*
 * Raises EException, and reads any exception's UTF-8 text back as QString.
 */
#include "data/EException.h"

void RaiseError(const QString& message) { throw EException(message); }

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }
