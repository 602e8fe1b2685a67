/*
 * Builds XML text by appending straight into a string owned by the caller. A stack records the
 * names of open elements, and a flag marks a start tag still waiting for its closing '>'.
 * attribute can only add to that open tag; characters, the next startElement or endElement close
 * it first.
 */
#include "gateways/soap/SoapXmlWriter.h"

void SoapXmlWriter::closeStartTag() {
  if (m_startPending) {
    *m_out += u'>';
    m_startPending = false;
  }
}

void SoapXmlWriter::startElement(const QString& name) {
  closeStartTag();
  *m_out += u'<';
  *m_out += name;
  m_open.push_back(name);
  m_startPending = true;
}

void SoapXmlWriter::attribute(QStringView name, QStringView value) {
  // Once the start tag has been closed, the attribute is dropped silently rather than written into
  // content.
  if (!m_startPending) return;
  *m_out += u' ';
  *m_out += name;
  *m_out += QLatin1String("=\"");
  escape(value, true);
  *m_out += u'"';
}

void SoapXmlWriter::characters(QStringView text) {
  if (text.isEmpty()) return;
  closeStartTag();
  escape(text, false);
}

void SoapXmlWriter::endElement() {
  if (m_open.empty()) return;
  // A start tag still pending means nothing was written inside the element, so it closes itself as
  // "/>".
  if (m_startPending) {
    *m_out += QLatin1String("/>");
    m_startPending = false;
  } else {
    *m_out += QLatin1String("</");
    *m_out += m_open.back();
    *m_out += u'>';
  }
  m_open.pop_back();
}

void SoapXmlWriter::escape(QStringView text, bool inAttribute) {
  QString& out = *m_out;
  qsizetype from = 0;
  // from marks the first character not yet copied, so runs without replacements are appended in
  // one piece. For "a<b" outside an attribute: '<' at i=1 flushes "a", appends "&lt;" and sets
  // from to 2, and the final flush adds "b".
  auto flush = [&](qsizetype to) {
    if (to > from) out += text.mid(from, to - from);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const char* rep = nullptr;
    switch (c) {
      case u'<': rep = "&lt;"; break;
      case u'>': rep = "&gt;"; break;
      case u'&': rep = "&amp;"; break;
      case u'"': rep = inAttribute ? "&quot;" : nullptr; break;
      // A carriage return would be folded into the line feed by the reader: keep it.
      case u'\r': rep = "&#13;"; break;
      case u'\t':
      case u'\n':
        // Outside attributes, tab and line feed are copied as they are, and '"' is left alone as
        // well.
        if (inAttribute) rep = c == u'\t' ? "&#9;" : "&#10;";
        break;
      default:
        // Characters XML 1.0 cannot carry at all are left out.
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) rep = "";
        break;
    }
    if (rep) {
      flush(i);
      out += QLatin1String(rep);
      from = i + 1;
    }
  }
  flush(text.size());
}
