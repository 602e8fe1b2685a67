#pragma once
#include <QString>

// The Windows Event Log ("Application") under one source, one entry per call. The source's
// registration (the registry key naming the program as its message file, so the viewer shows
// the text as it is) is the installation's: registerSource and unregisterSource, which need an
// administrator. Elsewhere nothing is written and open() is false.
class EventLog final {
 public:
  enum class Type { Information, Warning, Error };

  explicit EventLog(const QString& source);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  bool open() const;
  bool write(Type type, const QString& text);

  // Registers source with messageFile (the program's path) as its message file; error gets
  // the system's text when it fails.
  static bool registerSource(const QString& source, const QString& messageFile, QString* error);
  static bool unregisterSource(const QString& source, QString* error);

 private:
  void* m_handle = nullptr;
};
