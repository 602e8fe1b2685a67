/*
 * Implements the value encodings and the generic reading and writing of SOAP message objects.
 * Fields register with their owning SoapMessage when constructed, so the owner's field list is in
 * declaration order. writeContent walks that list to write each field or the text content, and
 * readElement walks the reply, passing each child element to the field with the same local name.
 * The scalar decoders only ever clear *ok, so callers start it at true and check it once after
 * decoding; SoapValueField turns a failure into ESoapReply through badValue.
 */
#include "gateways/soap/SoapMessage.h"

#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "gateways/soap/SoapErrors.h"

namespace soap {

QString encodeBool(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

bool decodeBool(QStringView text, bool* ok) {
  const QStringView t = text.trimmed();
  // Accepts true/false in any letter case and 1/0 after trimming. Anything else, including empty
  // text, fails and yields false.
  if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1") return true;
  if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0") return false;
  *ok = false;
  return false;
}

QString encodeInt(qint64 v) { return QString::number(v); }

qint64 decodeInt(QStringView text, bool* ok) {
  bool good = false;
  const qint64 v = text.trimmed().toLongLong(&good);
  if (!good) *ok = false;
  return good ? v : 0;
}

int IntCodec::decode(QStringView t, bool* ok) {
  const qint64 v = decodeInt(t, ok);
  // The range is checked after decoding as 64-bit. "3000000000" parses but exceeds 2147483647, so
  // ok is cleared and 0 is returned instead of a wrapped value.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    *ok = false;
    return 0;
  }
  return int(v);
}

QString encodeDateTime(const QDateTime& v) {
  const QDateTime local = v.toLocalTime();
  QString out = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
  // offsetFromUtc is in seconds: 10800 gives "+03:00", and -16200 gives a=16200, which is 4 hours
  // and 30 minutes, written "-04:30".
  const int offset = local.offsetFromUtc();
  if (offset == 0) return out + u'Z';
  const int a = offset < 0 ? -offset : offset;
  out += offset < 0 ? u'-' : u'+';
  out += QStringLiteral("%1:%2")
             .arg(a / 3600, 2, 10, QLatin1Char('0'))
             .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
  return out;
}

QDateTime decodeDateTime(QStringView text, bool* ok) {
  // The trimmed text is parsed as ISO 8601 with milliseconds. An invalid result clears ok and
  // returns a null QDateTime.
  QDateTime v = QDateTime::fromString(text.trimmed().toString(), Qt::ISODateWithMs);
  if (!v.isValid()) {
    *ok = false;
    return {};
  }
  return v;
}

QString encodeBytes(const QByteArray& v) { return QString::fromLatin1(v.toBase64()); }

QByteArray decodeBytes(QStringView text, bool* ok) {
  // AbortOnBase64DecodingErrors makes any character outside the base64 alphabet a failure instead
  // of being skipped.
  auto r = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                          QByteArray::AbortOnBase64DecodingErrors);
  if (!r) {
    *ok = false;
    return {};
  }
  return *r;
}

QString encodeEnum(const EnumInfo& info, int ordinal) {
  if (ordinal < 0 || size_t(ordinal) >= info.wireNames.size())
    throw EException(QStringLiteral("%1: no value with ordinal %2")
                         .arg(QString::fromUtf16(info.typeName))
                         .arg(ordinal));
  return QString::fromUtf16(info.wireNames[size_t(ordinal)]);
}

int decodeEnum(const EnumInfo& info, QStringView text, bool* ok) {
  const QStringView t = text.trimmed();
  // An exact, case-sensitive match on the trimmed text, where the first match wins. Unknown text
  // clears ok and gives ordinal 0.
  for (size_t i = 0; i < info.wireNames.size(); ++i)
    if (t == QStringView(info.wireNames[i])) return int(i);
  *ok = false;
  return 0;
}

void writeText(SoapXmlWriter& w, const QString& text) { w.characters(text); }

}  // namespace soap

namespace {
// Wraps the view without copying, which works because wire names are static literals that outlive
// the result.
QString rawName(QStringView v) { return QString::fromRawData(v.data(), v.size()); }

QString where(const QXmlStreamReader& r) {
  return QStringLiteral(" (line %1, column %2)").arg(r.lineNumber()).arg(r.columnNumber());
}
}  // namespace

SoapField::SoapField(SoapMessage* owner, QStringView wireName, soap::FieldKind kind)
    : m_wireName(wireName), m_kind(kind) {
  // Registration order is construction order, which C++ fixes as member declaration order; this
  // gives the wire order.
  if (owner) owner->m_fields.push_back(this);
}

bool SoapField::shouldWrite() const {
  // Required fields are written even when unset, carrying the default value. RawXml is reply-only
  // and never written, and the other kinds are written only once set.
  switch (m_kind) {
    case soap::FieldKind::Required:
      return true;
    case soap::FieldKind::RawXml:
      return false;
    default:
      return m_present;
  }
}

void SoapField::write(SoapXmlWriter& w) const {
  if (!shouldWrite()) return;
  w.startElement(rawName(m_wireName));
  // The service namespace is the default one in scope; an unqualified element undeclares it.
  if (m_kind == soap::FieldKind::Unqualified) w.attribute(u"xmlns", u"");
  writeContent(w);
  w.endElement();
}

QString SoapField::readText(QXmlStreamReader& r) {
  markSet();
  // The field counts as present even when the element is empty.
  return r.readElementText(QXmlStreamReader::SkipChildElements);
}

void SoapField::badValue(QXmlStreamReader& r, QStringView text) const {
  QString shown = text.left(40).toString();
  if (text.size() > 40) shown += QStringLiteral("...");
  throw ESoapReply(QStringLiteral("The reply holds \"%1\" in element %2, which is not a valid %3%4")
                       .arg(shown, rawName(m_wireName), typeName(), where(r)));
}

SoapField* SoapMessage::field(QStringView wireName) const {
  // TextContent fields are skipped here: they have an empty wire name and are fed through
  // appendText, not matched by element.
  for (SoapField* f : m_fields)
    if (f->wireName() == wireName && f->kind() != soap::FieldKind::TextContent) return f;
  return nullptr;
}

void SoapMessage::writeElement(SoapXmlWriter& w, const QString& elementName) const {
  w.startElement(elementName);
  writeContent(w);
  w.endElement();
}

void SoapMessage::writeContent(SoapXmlWriter& w) const {
  for (SoapField* f : m_fields) {
    if (f->kind() == soap::FieldKind::TextContent)
      static_cast<SoapText*>(f)->writeTextContent(w);
    else
      f->write(w);
  }
}

void SoapMessage::readElement(QXmlStreamReader& r) {
  SoapText* text = nullptr;
  for (SoapField* f : m_fields)
    if (f->kind() == soap::FieldKind::TextContent) text = static_cast<SoapText*>(f);
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement:
        if (SoapField* f = field(r.name()))
          f->read(r);
        else
          r.skipCurrentElement();
        break;
      case QXmlStreamReader::Characters:
        if (text) text->appendText(r.text());
        break;
      // Child elements are consumed through their own end by read or skipCurrentElement, so the
      // first EndElement seen here is this object's own.
      case QXmlStreamReader::EndElement:
        return;
      default:
        break;
    }
  }
}

void SoapText::read(QXmlStreamReader& r) {
  set(r.readElementText(QXmlStreamReader::SkipChildElements));
}

void SoapText::writeContent(SoapXmlWriter& w) const { soap::writeText(w, m_value); }

void SoapText::writeTextContent(SoapXmlWriter& w) const {
  if (isSet()) soap::writeText(w, m_value);
}

void SoapRawXml::read(QXmlStreamReader& r) {
  markSet();
  m_value.clear();
  QXmlStreamWriter out(&m_value);
  // depth counts open children. The EndElement at depth 0 is the field's own; it ends reading
  // without being copied, so value holds only the children.
  int depth = 0;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        out.writeStartElement(r.namespaceUri().toString(), r.name().toString());
        for (const auto& d : r.namespaceDeclarations())
          out.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
        for (const auto& a : r.attributes()) out.writeAttribute(a);
        break;
      case QXmlStreamReader::EndElement:
        if (depth == 0) return;
        --depth;
        out.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        if (depth > 0) out.writeCharacters(r.text().toString());
        break;
      default:
        break;
    }
  }
}

void SoapArrayBase::read(QXmlStreamReader& r) {
  markSet();
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement:
        // Only children named by the item name become items and others are skipped, so an empty
        // element reads as a set array with no items.
        if (r.name() == itemName())
          readItem(r);
        else
          r.skipCurrentElement();
        break;
      case QXmlStreamReader::EndElement:
        return;
      default:
        break;
    }
  }
}

void SoapStringArray::readItem(QXmlStreamReader& r) {
  m_items << r.readElementText(QXmlStreamReader::SkipChildElements);
}

void SoapStringArray::writeContent(SoapXmlWriter& w) const {
  const QString item = rawName(itemName());
  for (const QString& s : m_items) {
    w.startElement(item);
    soap::writeText(w, s);
    w.endElement();
  }
}
