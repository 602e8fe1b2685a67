#pragma once
#include <QString>
#include <stdexcept>

// The program's own error type. The text is what the operator is meant to see.
class EException : public std::runtime_error {
 public:
  explicit EException(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

// A statement the database refused; the text is the driver's message.
class EDatabaseError : public EException {
 public:
  using EException::EException;
};

// The connection to the database broke during a statement (the network, a server that gave
// up on it); the connection is closed, and the next use connects anew.
class EConnectionLost : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The database server could not be reached; the next attempt waits for its time (the window
// backs off while a server is out of reach). The text says when.
class EDatabaseUnreachable : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The connection settings name no database this machine can open (an empty or malformed
// connection string, a driver or data source that is not installed): trying again will not
// help until the settings or the machine change.
class EDatabaseSettingsError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// The database is still busy with earlier work of the window (a statement waiting for a slow
// server); this one was not started.
class EDatabaseBusy : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

// Raises EException with message. Never returns.
[[noreturn]] void RaiseError(const QString& message);

// The text of any exception, as the error box shows it.
QString exceptionText(const std::exception& e);
