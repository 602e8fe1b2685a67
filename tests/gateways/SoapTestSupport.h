/*
 * Test scaffolding for the SOAP gateways: SetUp writes a settings file that points every service
 * at the local server, registers the services from it, and installs a handler that answers each
 * request by its operation name. A test scripts answers with reply(), drives a gateway, then takes
 * the recorded requests with requestsFor() and checks their XML through operationOf() and the
 * XmlNode tree. The reply map is shared between the test thread and the server thread, so both
 * sides take the mutex. TearDown registers the services again from another file name in the test
 * directory.
 */
#pragma once
// Shared fixture of the SOAP gateway tests: a local server standing in for all six services
// (through the "Servis Adresleri" overrides), replies scripted per operation, and a small XML
// tree of the recorded request for checking the wire.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gateways/soap/SoapService.h"
#include "support/LocalServer.h"
#include "support/TestEnv.h"

namespace soaptest {

inline const QString kEnv11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kEnv12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString kTempuri = QStringLiteral("http://tempuri.org/");
inline const QString kDataportNs = QStringLiteral("http://api.dataport.invalid/");
inline const QString kFigenNs = QStringLiteral("http://ws.figensoft.invalid/PgApiWs");

struct XmlNode {
  QString ns, name, text;
  QStringList attributes;  // "name=value", as declared (namespace declarations included)
  std::vector<XmlNode> kids;

  // Returns the first child with that name; if there is none it records a non-fatal failure and
  // returns a shared empty node, so a chained lookup such as child("Body").child("X") keeps
  // running and only the later checks fail.
  const XmlNode& child(const QString& n) const {
    for (const auto& k : kids)
      if (k.name == n) return k;
    static const XmlNode none;
    ADD_FAILURE() << "no child " << n.toStdString() << " in " << name.toStdString()
                  << " (children: " << childNames().join(',').toStdString() << ")";
    return none;
  }
  bool has(const QString& n) const {
    for (const auto& k : kids)
      if (k.name == n) return true;
    return false;
  }
  QStringList childNames() const {
    QStringList out;
    for (const auto& k : kids) out << k.name;
    return out;
  }
  // Child name -> text, in order, for flat parameter lists.
  QStringList childTexts() const {
    QStringList out;
    for (const auto& k : kids) out << k.name + u'=' + k.text;
    return out;
  }
};

// Expects the reader to be on a start element: records namespace declarations as xmlns attributes
// ahead of the ordinary ones, recurses for each child element and stops on its own end element, so
// the caller's loop resumes after this element. Character runs are joined, including whitespace
// between child elements.
inline XmlNode parseNode(QXmlStreamReader& r) {
  XmlNode n;
  n.ns = r.namespaceUri().toString();
  n.name = r.name().toString();
  for (const auto& d : r.namespaceDeclarations())
    n.attributes << (d.prefix().isEmpty() ? QStringLiteral("xmlns")
                                          : QStringLiteral("xmlns:") + d.prefix().toString()) +
                        u'=' + d.namespaceUri().toString();
  for (const auto& a : r.attributes())
    n.attributes << a.qualifiedName().toString() + u'=' + a.value().toString();
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement())
      n.kids.push_back(parseNode(r));
    else if (r.isCharacters())
      n.text += r.text();
    else if (r.isEndElement())
      break;
  }
  return n;
}

inline XmlNode parseXml(const std::string& xml) {
  QXmlStreamReader r(QByteArray::fromStdString(xml));
  while (!r.atEnd() && !r.isStartElement()) r.readNext();
  XmlNode root = parseNode(r);
  // Reports a parse error without stopping the test and prints the raw text with it.
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << "\n" << xml;
  return root;
}

// The operation element of a request envelope (Envelope/Body/<op>), checking the envelope.
inline XmlNode operationOf(const std::string& xml, const QString& env = kEnv11) {
  XmlNode root = parseXml(xml);
  EXPECT_EQ(root.name, "Envelope");
  EXPECT_EQ(root.ns, env);
  EXPECT_EQ(root.childNames(), QStringList{"Body"});
  const XmlNode& body = root.child("Body");
  EXPECT_EQ(body.ns, env);
  // With no operation element under Body, an empty node comes back after the failures above are
  // recorded.
  EXPECT_EQ(body.kids.size(), 1u);
  return body.kids.empty() ? XmlNode{} : body.kids.front();
}

inline std::string envelope11(const QString& inner) {
  return QString(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>") +
          inner + QStringLiteral("</soap:Body></soap:Envelope>"))
      .toStdString();
}

inline std::string envelope12(const QString& inner) {
  return QString(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                         "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                         "<soap12:Body>") +
          inner + QStringLiteral("</soap12:Body></soap12:Envelope>"))
      .toStdString();
}

// A wrapped response: <opResponse xmlns="ns">inner</opResponse>.
inline std::string response11(const QString& op, const QString& ns, const QString& inner) {
  return envelope11(QStringLiteral("<%1Response xmlns=\"%2\">%3</%1Response>").arg(op, ns, inner));
}

inline std::string fault11(const QString& text) {
  return envelope11(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode>"
                                   "<faultstring>%1</faultstring><detail/></soap:Fault>")
                        .arg(text));
}

// The operation a request asks for: the last part of its SOAP action (1.1 header or 1.2
// content type).
inline std::string operationName(const RecordedRequest& r) {
  std::string action = r.header("SOAPAction");
  if (action.empty()) {
    const std::string ct = r.header("Content-Type");
    const auto at = ct.find("action=");
    if (at != std::string::npos) action = ct.substr(at + 7);
  }
  if (!action.empty() && action.front() == '"') action.erase(0, 1);
  if (!action.empty() && action.back() == '"') action.pop_back();
  const auto slash = action.rfind('/');
  return slash == std::string::npos ? action : action.substr(slash + 1);
}

// The services' paths on the local server.
inline const std::vector<std::pair<QString, QString>>& servicePaths() {
  // The first of each pair is the key written under [Servis Adresleri], the second the path on the
  // local server.
  static const std::vector<std::pair<QString, QString>> paths{
      {"smsservice", "/api_ws/smsservice.asmx"},
      {"TurkcellFastSms101125C", "/TurkcellFastSms101125C.asmx"},
      {"FastApi", "/FastApi.asmx"},
      {"MessageServices", "/MessageServices.asmx"},
      {"ReportServices", "/ReportServices.asmx"},
      {"Service1", "/service1.asmx"}};
  return paths;
}

// Every service pointed at one local server; replies scripted per operation name.
class SoapTest : public ::testing::Test {
 private:
  // Declared before the server: its thread reads them until the server is gone.
  std::mutex m_mutex;
  std::map<std::string, ScriptedReply> m_replies;

 protected:
  void SetUp() override {
    settingsFile = dir.file(QStringLiteral("Ulakhan.Ini"));
    writeSettings();
    // Runs on the server's thread; the reply is copied out while the lock is held. An operation
    // with no scripted reply gets a 500 reply, which the gateway meets as a failed call.
    server.setHandler([this](const RecordedRequest& r) {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_replies.find(operationName(r));
      if (it == m_replies.end()) return ScriptedReply(500, "text/plain", "no reply scripted");
      return it->second;
    });
  }
  void TearDown() override { soap::registerServices(dir.file(QStringLiteral("none.ini"))); }

  // Writes the settings file: overrides for every service, then extra lines; registers.
  void writeSettings(const QString& extra = QString()) {
    QString s = QStringLiteral("[Servis Adresleri]\r\n");
    for (const auto& [name, path] : servicePaths())
      s += name + u'=' + server.url(path) + QStringLiteral("\r\n");
    s += extra;
    writeTextFile(settingsFile, s.toUtf8());
    soap::registerServices(settingsFile);
  }

  // A later reply for the same operation replaces the earlier one.
  void reply(const std::string& op, ScriptedReply r) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[op] = std::move(r);
  }
  void reply(const std::string& op, const std::string& body) {
    reply(op, ScriptedReply(200, "text/xml; charset=utf-8", body));
  }

  // Keeps the server's recorded order, so index 0 is the first call of that operation.
  std::vector<RecordedRequest> requestsFor(const std::string& op) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : server.requests())
      if (operationName(r) == op) out.push_back(r);
    return out;
  }

  // Declared before the server, so the server is destroyed first and the directory outlives it.
  ScopedExeDir dir;
  LocalServer server;
  QString settingsFile;
};

}  // namespace soaptest
