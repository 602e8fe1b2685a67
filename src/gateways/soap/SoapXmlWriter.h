#pragma once
#include <QString>
#include <QStringView>
#include <vector>

// The writer of request envelopes: elements, attributes and escaped text appended to a string.
// The envelope has a fixed, small shape (no prefixes below the envelope, no comments), so this
// does a tenth of the work of QXmlStreamWriter per element. Names are written as given; they
// come from the service declarations, never from input.
class SoapXmlWriter final {
 public:
  explicit SoapXmlWriter(QString* out) : m_out(out) {}

  void startElement(const QString& name);
  // Only directly after startElement.
  void attribute(QStringView name, QStringView value);
  void characters(QStringView text);
  // An element with nothing inside is closed as <name/>.
  void endElement();
  void endAll() {
    while (!m_open.empty()) endElement();
  }

 private:
  void closeStartTag();
  void escape(QStringView text, bool inAttribute);

  QString* m_out;
  std::vector<QString> m_open;
  bool m_startPending = false;
};
