/*
 * Reads request bodies into a small Node tree with QXmlStreamReader and builds reply envelopes
 * from fixed string templates. readDocument walks the stream to the first start element and hands
 * it to the recursive readElement; any reader error or an empty document becomes a message in
 * *error. parseSoap then requires an Envelope root in the SOAP 1.1 or 1.2 namespace, only Header
 * and Body children in that same namespace, and exactly one element in Body. Replies go through
 * wrap, with caller text passed through xmlEscape.
 */
#include "SoapXml.h"

#include <QXmlStreamReader>

namespace sim {

namespace {
const QString kSoap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Reads the element the reader stands on (StartElement) up to its end.
Node readElement(QXmlStreamReader& r) {
  Node n;
  n.name = r.name().toString();
  n.ns = r.namespaceUri().toString();
  // Attributes keep only their local name, so prefixed attributes from different namespaces with
  // the same local name are indistinguishable to attribute().
  for (const auto& a : r.attributes()) n.attributes.emplace_back(a.name().toString(), a.value().toString());
  while (!r.atEnd()) {
    auto t = r.readNext();
    if (t == QXmlStreamReader::StartElement) {
      n.children.push_back(readElement(r));
    } else if (t == QXmlStreamReader::Characters) {
      // Only this element's own character data gathers here; for <a>x<b/>y</a> the text of a is
      // "xy", and b's text stays in b.
      n.text += r.text();
    } else if (t == QXmlStreamReader::EndElement) {
      // Nested end tags are consumed by the recursive calls, so the first EndElement seen here
      // closes this element.
      break;
    }
  }
  return n;
}

std::optional<Node> readDocument(const QByteArray& body, QString* error) {
  QXmlStreamReader r(body);
  std::optional<Node> root;
  while (!r.atEnd()) {
    // Declarations, comments and whitespace before the root are skipped; reading stops after the
    // root, so nothing after it is checked.
    if (r.readNext() == QXmlStreamReader::StartElement) {
      root = readElement(r);
      break;
    }
  }
  // On a reader error atEnd() turns true, which ends the loops above; the partly built tree is
  // dropped here.
  if (r.hasError()) {
    *error = QStringLiteral("XML okunamadı: %1 (satır %2, sütun %3)")
                 .arg(r.errorString())
                 .arg(r.lineNumber())
                 .arg(r.columnNumber());
    return std::nullopt;
  }
  // A body with no element at all, such as an empty one, reaches here with root unset and returns
  // nullopt.
  if (!root) *error = QStringLiteral("XML belgesi boş");
  return root;
}
}  // namespace

// Matches the first child by local name only; the namespace is not compared.
const Node* Node::child(const QString& local) const {
  for (const auto& c : children)
    if (c.name == local) return &c;
  return nullptr;
}

std::optional<QString> Node::attribute(const QString& local) const {
  for (const auto& [name, value] : attributes)
    if (name == local) return value;
  return std::nullopt;
}

std::optional<QString> Node::childText(const QString& local) const {
  if (const Node* c = child(local)) return c->text;
  return std::nullopt;
}

QStringList Node::childNames() const {
  QStringList out;
  for (const auto& c : children) out << c.name;
  return out;
}

QString envelopeNs(SoapVersion v) { return v == SoapVersion::V11 ? kSoap11 : kSoap12; }

std::optional<SoapRequest> parseSoap(const QByteArray& body, QString* error) {
  auto root = readDocument(body, error);
  if (!root) return std::nullopt;
  SoapRequest req;
  if (root->name != QLatin1String("Envelope")) {
    *error = QStringLiteral("Kök öğe Envelope değil: %1").arg(root->name);
    return std::nullopt;
  }
  if (root->ns == kSoap11) {
    req.version = SoapVersion::V11;
  } else if (root->ns == kSoap12) {
    req.version = SoapVersion::V12;
  } else {
    *error = QStringLiteral("Bilinmeyen SOAP zarf ad alanı: '%1'").arg(root->ns);
    return std::nullopt;
  }
  const Node* bodyNode = nullptr;
  for (const auto& c : root->children) {
    // Header content is never inspected, but Header and Body themselves must use the envelope's
    // namespace, so a 1.1 envelope with a 1.2 Body is refused.
    if (c.ns != root->ns) {
      *error = QStringLiteral("Zarfın içinde yabancı öğe: %1").arg(c.name);
      return std::nullopt;
    }
    // When Body appears more than once, the last one is used.
    if (c.name == QLatin1String("Body")) bodyNode = &c;
    else if (c.name != QLatin1String("Header")) {
      *error = QStringLiteral("Zarfın içinde beklenmeyen öğe: %1").arg(c.name);
      return std::nullopt;
    }
  }
  if (!bodyNode) {
    *error = QStringLiteral("Zarfta Body yok");
    return std::nullopt;
  }
  // Only child elements count here; whitespace between tags is text and does not.
  if (bodyNode->children.size() != 1) {
    *error = QStringLiteral("Body tam bir işlem öğesi taşımalı, %1 var")
                 .arg(bodyNode->children.size());
    return std::nullopt;
  }
  req.operation = bodyNode->children.front();
  return req;
}

std::optional<Node> parseXml(const QByteArray& body, QString* error) {
  return readDocument(body, error);
}

QString xmlEscape(const QString& s) { return s.toHtmlEscaped(); }

const char* soapContentType(SoapVersion v) {
  return v == SoapVersion::V11 ? "text/xml; charset=utf-8" : "application/soap+xml; charset=utf-8";
}

static QByteArray wrap(SoapVersion v, const QString& bodyInner) {
  QString s = QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                  "<soap:Envelope xmlns:soap=\"%1\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>")
                  .arg(envelopeNs(v)) +
              bodyInner + QStringLiteral("</soap:Body></soap:Envelope>");
  return s.toUtf8();
}

QByteArray responseEnvelope(SoapVersion v, const QString& op, const QString& ns,
                            const QString& inner) {
  // ns lands inside a double-quoted attribute, hence the escape.
  return wrap(v, QStringLiteral("<%1Response xmlns=\"%2\">").arg(op, xmlEscape(ns)) + inner +
                     QStringLiteral("</%1Response>").arg(op));
}

QByteArray faultEnvelope(SoapVersion v, bool clientFault, const QString& text) {
  // SOAP 1.1 names the blame in faultcode as Client or Server; 1.2 uses Code/Value with Sender or
  // Receiver.
  if (v == SoapVersion::V11) {
    return wrap(v, QStringLiteral("<soap:Fault><faultcode>soap:%1</faultcode>"
                                  "<faultstring>%2</faultstring><detail /></soap:Fault>")
                       .arg(clientFault ? "Client" : "Server", xmlEscape(text)));
  }
  return wrap(v, QStringLiteral("<soap:Fault><soap:Code><soap:Value>soap:%1</soap:Value>"
                                "</soap:Code><soap:Reason><soap:Text xml:lang=\"tr\">%2"
                                "</soap:Text></soap:Reason><soap:Detail /></soap:Fault>")
                     .arg(clientFault ? "Sender" : "Receiver", xmlEscape(text)));
}

}  // namespace sim
