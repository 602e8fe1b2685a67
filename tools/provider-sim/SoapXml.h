#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Just enough XML for the simulator: a request read into a small element tree, and reply
// envelopes written by hand (the shapes are fixed and few).
namespace sim {

struct Node {
  QString name;  // local name
  QString ns;    // namespace URI
  QString text;  // concatenated character data of this element (not of its children)
  std::vector<std::pair<QString, QString>> attributes;  // local name, value
  std::vector<Node> children;

  const Node* child(const QString& local) const;
  std::optional<QString> attribute(const QString& local) const;
  // Text of the named child, or nullopt when the child is missing.
  std::optional<QString> childText(const QString& local) const;
  // Local names of the children, in order.
  QStringList childNames() const;
};

enum class SoapVersion { V11, V12 };

QString envelopeNs(SoapVersion v);

struct SoapRequest {
  SoapVersion version = SoapVersion::V11;
  Node operation;  // the one element inside Body
};

// Reads a SOAP envelope. On failure returns nullopt and puts the reason into *error.
std::optional<SoapRequest> parseSoap(const QByteArray& body, QString* error);

// Reads any XML document into its root element (the HTTP POST template form).
std::optional<Node> parseXml(const QByteArray& body, QString* error);

QString xmlEscape(const QString& s);

// <op>Response xmlns=ns> + inner + </op>Response> inside an envelope of the given version.
QByteArray responseEnvelope(SoapVersion v, const QString& op, const QString& ns,
                            const QString& inner);
// A fault envelope; client faults blame the request (soap:Client / soap:Sender).
QByteArray faultEnvelope(SoapVersion v, bool clientFault, const QString& text);

// Content type of a SOAP reply of this version.
const char* soapContentType(SoapVersion v);

}  // namespace sim
