/*
 * Keeps a lazily filled registry of SOAP service descriptions, builds request envelopes from an
 * operation and its arguments, and reads replies back through a caller's result reader. A call
 * runs SoapProxy::call, then buildEnvelope, then an HTTP post, then readReply. readReply decodes
 * the bytes with replyText, checks the envelope and body, raises ESoapFault for a fault and hands
 * the reader at the result element to the callback. makeProxy binds a proxy to a registry entry by
 * pointer, so entries must keep their address for as long as proxies use them. The typed call
 * forms wrap call with a reader for one kind of value.
 */
#include "gateways/soap/SoapService.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

#include "gateways/soap/SoapDeclare.h"

#include "gateways/dataport/DataportReport.h"
#include "gateways/dataport/DataportService.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/ttmesaj/ttmesaj.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"
#include "platform/HttpClient.h"
#include "platform/TextCodec.h"
#include "settings/Settings.h"

// ---------------------------------------------------------------------------------------------
// Service descriptions

const soap::OperationInfo& SoapServiceInfo::operation(const QString& opName) const {
  // Matches the proxy-side name, not wireName, by linear search; the first operation with that
  // name wins.
  for (const auto& op : operations)
    if (op.name == opName) return op;
  throw ESoapProxy(QStringLiteral("Service %1 has no operation %2").arg(name, opName));
}

QString SoapServiceInfo::action(const soap::OperationInfo& op) const {
  // Every placeholder occurrence is replaced, e.g. template "urn:x/%operationName%" with wireName
  // "Register" gives "urn:x/Register"; a template without the placeholder gives one action for all
  // operations.
  QString a = actionTemplate;
  a.replace(QLatin1String("%operationName%"), op.wireName);
  return a;
}

namespace soap {
namespace {

// registered tells "never registered" apart from "registered"; std::map nodes keep their address
// when their value is reassigned, which proxies holding a pointer rely on.
struct Registry {
  bool registered = false;
  std::map<QString, SoapServiceInfo> services;
};

Registry& registry() {
  // Function-local static, built on first use and shared by registerServices and service.
  static Registry r;
  return r;
}

}  // namespace

void registerServices(const QString& settingsFile) {
  Registry& reg = registry();
  // Entries are replaced in place, so a description a live proxy points at stays valid.
  for (SoapServiceInfo info : {smsserviceInfo(), turkcellInfo(), fastApiInfo(),
                               messageServicesInfo(), reportServicesInfo(), service1Info()}) {
    // An empty override means the built-in endpoint stays.
    const QString endpoint = ini::serviceOverride(settingsFile, info.name);
    if (!endpoint.isEmpty()) {
      // The description address follows the endpoint, keeping the service's query spelling.
      const QString query = info.defaultWsdl.mid(info.defaultEndpoint.size());
      info.defaultEndpoint = endpoint;
      info.defaultWsdl = endpoint + query;
    }
    // The namespace override uses the key name + " Namespace"; the action template is rebuilt from
    // it so SOAPAction follows the new namespace.
    const QString ns = ini::serviceOverride(settingsFile, info.name + QStringLiteral(" Namespace"));
    if (!ns.isEmpty()) {
      info.namespaceUri = ns;
      info.actionTemplate = declare::actionTemplateFor(ns);
    }
    // The key is copied first because info is moved into the map on the next line.
    const QString key = info.name;
    reg.services[key] = std::move(info);
  }
  // Set only after every service is stored; if building a description throws, the flag stays false
  // and the next service() call tries again.
  reg.registered = true;
}

const SoapServiceInfo& service(const QString& name) {
  Registry& reg = registry();
  // First use without an explicit registration reads the default settings file.
  if (!reg.registered) registerServices(settingsFilePath());
  auto it = reg.services.find(name);
  if (it == reg.services.end())
    throw ESoapProxy(QStringLiteral("Unknown SOAP service %1").arg(name));
  return it->second;
}

// ---------------------------------------------------------------------------------------------
// Envelope

namespace {

QString envelopeNs(Version v) {
  return QString::fromLatin1(v == Version::Soap12 ? kEnvelope12 : kEnvelope11);
}

void writeArg(SoapXmlWriter& w, const ParamInfo& p, const Arg& arg) {
  // A message argument writes its own element under the parameter's wire name; a null message
  // pointer writes nothing, so the element is omitted.
  if (const auto* msg = std::get_if<const SoapMessage*>(&arg)) {
    if (*msg) (*msg)->writeElement(w, p.wireName);
    return;
  }
  w.startElement(p.wireName);
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, QString>) {
          writeText(w, v);
        } else if constexpr (std::is_same_v<V, int>) {
          writeText(w, encodeInt(v));
        } else if constexpr (std::is_same_v<V, bool>) {
          writeText(w, encodeBool(v));
        } else if constexpr (std::is_same_v<V, QDateTime>) {
          writeText(w, encodeDateTime(v));
        } else if constexpr (std::is_same_v<V, QByteArray>) {
          writeText(w, encodeBytes(v));
        } else if constexpr (std::is_same_v<V, QStringList>) {
          // Each list item becomes a p.itemName element inside the parameter element; an empty
          // list leaves an empty parameter element.
          for (const QString& item : v) {
            w.startElement(p.itemName);
            writeText(w, item);
            w.endElement();
          }
        }
      },
      arg);
  w.endElement();
}

QString describe(const QXmlStreamReader& r) {
  // Clark notation "{namespace}local", used only in error texts.
  return QStringLiteral("{%1}%2").arg(r.namespaceUri().toString(), r.name().toString());
}

[[noreturn]] void unreadable(const QString& what) {
  throw ESoapReply(QStringLiteral("The reply cannot be read as a SOAP message: ") + what);
}

void checkXml(const QXmlStreamReader& r) {
  // Turns any reader error into ESoapReply carrying its position.
  if (r.hasError())
    unreadable(QStringLiteral("%1 (line %2, column %3)")
                   .arg(r.errorString())
                   .arg(r.lineNumber())
                   .arg(r.columnNumber()));
}

// Reader at the Fault element. Both versions: faultstring (1.1) or Reason/Text (1.2).
[[noreturn]] void throwFault(QXmlStreamReader& r) {
  // Walks the Fault's children. Within Reason only the first Text counts, and within Code only the
  // first Value; a later faultstring or faultcode replaces an earlier one.
  QString text, code;
  while (r.readNextStartElement()) {
    const auto name = r.name();
    if (name == u"faultstring" || name == u"Reason") {
      if (name == u"faultstring") {
        text = r.readElementText(QXmlStreamReader::SkipChildElements);
      } else {
        while (r.readNextStartElement()) {
          if (r.name() == u"Text" && text.isEmpty())
            text = r.readElementText(QXmlStreamReader::SkipChildElements);
          else
            r.skipCurrentElement();
        }
      }
    } else if (name == u"faultcode") {
      code = r.readElementText(QXmlStreamReader::SkipChildElements);
    } else if (name == u"Code") {
      while (r.readNextStartElement()) {
        if (r.name() == u"Value" && code.isEmpty())
          code = r.readElementText(QXmlStreamReader::SkipChildElements);
        else
          r.skipCurrentElement();
      }
    } else {
      r.skipCurrentElement();
    }
  }
  // A reader error is reported only when no text was found; with a text the fault is raised even
  // if the rest is malformed.
  if (text.isEmpty() && r.hasError()) checkXml(r);
  // Fallback wording, e.g. code "soap:Server" gives "SOAP fault soap:Server".
  if (text.isEmpty())
    text = code.isEmpty() ? QStringLiteral("SOAP fault without a text")
                          : QStringLiteral("SOAP fault %1").arg(code);
  throw ESoapFault(text);
}

}  // namespace

QByteArray buildEnvelope(const SoapServiceInfo& svc, const OperationInfo& op,
                         const std::vector<Arg>& args) {
  // Literal services take exactly one argument, the request object; others take one per declared
  // parameter, e.g. 2 args for a 3-parameter op gives "Op: 2 arguments given, 3 expected".
  if (svc.literalParameters ? args.size() != 1 : args.size() != op.params.size())
    throw ESoapProxy(QStringLiteral("%1: %2 arguments given, %3 expected")
                         .arg(op.name)
                         .arg(args.size())
                         .arg(svc.literalParameters ? 1 : op.params.size()));
  QString out;
  out.reserve(1024);
  const QString env = envelopeNs(svc.version);
  // The envelope frame is written as raw text; only the operation element and its content go
  // through SoapXmlWriter.
  out += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") +
         env + QStringLiteral("\"><soap:Body>");
  SoapXmlWriter w(&out);
  w.startElement(op.wireName);
  // A default namespace on the operation element puts it, and its unprefixed children, in the
  // service namespace.
  w.attribute(u"xmlns", svc.namespaceUri);
  if (svc.literalParameters) {
    const auto* msg = std::get_if<const SoapMessage*>(&args.front());
    if (!msg || !*msg) throw ESoapProxy(op.name + QStringLiteral(": a request object is needed"));
    (*msg)->writeContent(w);
  } else {
    for (size_t i = 0; i < args.size(); ++i) writeArg(w, op.params[i], args[i]);
  }
  w.endAll();
  out += QStringLiteral("</soap:Body></soap:Envelope>");
  // Built as QString and encoded as UTF-8, matching the declaration written above.
  return out.toUtf8();
}

std::optional<QString> replyText(const QByteArray& body, const QByteArray& contentType) {
  // Byte-order marks take precedence and are stripped before decoding.
  if (body.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(body.mid(3));
  if (body.startsWith("\xFF\xFE")) return textcodec::decode("utf-16le", body.mid(2));
  if (body.startsWith("\xFE\xFF")) return textcodec::decode("utf-16be", body.mid(2));
  QByteArray charset;
  // Only the first 256 bytes, trimmed, are searched, so a declaration after leading junk beyond
  // that is not seen.
  const QByteArray head = body.left(256).trimmed();
  if (head.startsWith("<?xml")) {
    const qsizetype end = head.indexOf("?>");
    // The search stops at "?>", so an "encoding=" later in the document does not count;
    // `encoding='windows-1254'` captures windows-1254.
    const QByteArray decl = head.left(end < 0 ? head.size() : end);
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto m = encoding.match(QString::fromLatin1(decl));
    if (m.hasMatch()) charset = m.captured(1).toLatin1();
  }
  // Precedence is declaration, then Content-Type charset, then UTF-8.
  if (charset.isEmpty()) charset = textcodec::charsetOf(contentType);
  if (charset.isEmpty()) charset = "utf-8";
  return textcodec::decode(charset, body);
}

bool readReply(const QByteArray& body, const SoapServiceInfo& svc, const OperationInfo& op,
               const ResultReader& result, const QByteArray& contentType) {
  if (body.trimmed().isEmpty()) unreadable(QStringLiteral("the reply is empty"));
  // Decoded here, so a reply in a Turkish code page reads right even where the XML reader
  // knows no such code page; given text, the reader ignores the declaration's encoding.
  const std::optional<QString> text = replyText(body, contentType);
  QXmlStreamReader r;
  // Without decoded text the raw bytes go to the reader, which then applies the declared encoding
  // itself.
  if (text)
    r.addData(*text);
  else
    r.addData(body);
  // Prolog: a DTD could declare entities; no SOAP message carries one.
  while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    // Scans the prolog up to the first start element; any DTD token before it aborts.
    if (r.tokenType() == QXmlStreamReader::DTD)
      unreadable(QStringLiteral("it carries a document type declaration"));
  }
  checkXml(r);
  // The input ended without any element.
  if (r.tokenType() != QXmlStreamReader::StartElement)
    unreadable(QStringLiteral("it holds no XML element"));
  const auto envNs = r.namespaceUri();
  // Only the two envelope namespaces are accepted; env keeps the one used, so Body and Fault must
  // be in the same namespace.
  if (r.name() != u"Envelope" ||
      (envNs != QLatin1String(kEnvelope11) && envNs != QLatin1String(kEnvelope12)))
    unreadable(QStringLiteral("its root element is %1, not a SOAP envelope").arg(describe(r)));
  const QString env = envNs.toString();

  bool sawBody = false;
  bool found = false;
  while (r.readNextStartElement()) {
    // Header and any element other than the first Body in the envelope namespace are skipped
    // whole; a second Body is ignored.
    if (r.name() != u"Body" || r.namespaceUri() != env || sawBody) {
      r.skipCurrentElement();
      continue;
    }
    sawBody = true;
    if (!r.readNextStartElement()) {
      checkXml(r);
      unreadable(QStringLiteral("the SOAP body is empty"));
    }
    // A Fault is recognized only as the first child of Body.
    if (r.name() == u"Fault" && r.namespaceUri() == env) throwFault(r);
    const QString expected = op.wireName + QStringLiteral("Response");
    // The response element is wireName + "Response", e.g. "Register" gives "RegisterResponse", and
    // it must be in the service namespace.
    if (r.name() != expected || r.namespaceUri() != svc.namespaceUri)
      unreadable(QStringLiteral("the body holds %1 where {%2}%3 was expected")
                     .arg(describe(r), svc.namespaceUri, expected));
    // With no result element registered, seeing the response element counts as found; only literal
    // services pass the response element itself to result.
    if (op.resultElement.isEmpty()) {
      found = true;
      if (svc.literalParameters && result)
        result(r);
      else
        r.skipCurrentElement();
    } else {
      while (r.readNextStartElement()) {
        // Only the first child named resultElement is passed to result, compared by local name
        // only; later duplicates are skipped.
        if (!found && r.name() == op.resultElement) {
          found = true;
          if (result)
            result(r);
          else
            r.skipCurrentElement();
        } else {
          r.skipCurrentElement();
        }
      }
    }
    // The rest of the body (further elements are ignored).
    while (r.readNextStartElement()) r.skipCurrentElement();
  }
  // Read to the end so that a truncated or malformed tail is noticed too.
  while (!r.atEnd()) r.readNext();
  // Even with a result already read, a malformed tail makes the whole reply fail.
  checkXml(r);
  if (!sawBody) unreadable(QStringLiteral("it has no SOAP body"));
  return found;
}

// ---------------------------------------------------------------------------------------------
// Factories

std::unique_ptr<SoapProxy> makeProxy(const QString& serviceName, bool useWSDL,
                                     const QString& address, SoapProxy*& proxy) {
  const SoapServiceInfo& svc = service(serviceName);
  // Refused before any proxy is allocated, so nothing needs freeing.
  if (useWSDL)
    throw ESoapProxy(QStringLiteral(
        "%1: locating the endpoint through the service description (useWSDL) is not supported; "
        "give the endpoint address instead")
                         .arg(serviceName));
  std::unique_ptr<SoapProxy> owned;
  // A given proxy is reused and not owned, so the returned pointer is null; otherwise a new proxy
  // is made, proxy is set to it, and ownership goes back to the caller.
  if (!proxy) {
    owned = std::make_unique<SoapProxy>();
    proxy = owned.get();
  }
  proxy->bind(&svc);
  proxy->setEndpoint(address.isEmpty() ? svc.defaultEndpoint : address);
  // The time-out is set only when the service differs from the default; otherwise the proxy keeps
  // 0, which call maps to the default.
  if (svc.receiveTimeoutMs != kDefaultReceiveTimeoutMs)
    proxy->setReceiveTimeoutMs(svc.receiveTimeoutMs);
  return owned;
}

}  // namespace soap

// ---------------------------------------------------------------------------------------------
// Calls

const soap::OperationInfo& SoapProxy::operation(const QString& opName) const {
  if (!m_service) throw ESoapProxy(QStringLiteral("The SOAP proxy is not bound to a service"));
  return m_service->operation(opName);
}

QString SoapProxy::missingResult(const QString& opName) const {
  const soap::OperationInfo& op = operation(opName);
  // With no result element registered, the message names the response element instead.
  const QString element =
      op.resultElement.isEmpty() ? op.wireName + QStringLiteral("Response") : op.resultElement;
  return QStringLiteral("The reply of %1 lacks its result element %2 - URL:%3")
      .arg(op.wireName, element, m_endpoint);
}

bool SoapProxy::call(const QString& opName, const std::vector<soap::Arg>& args,
                     const soap::ResultReader& result) {
  if (!m_service) throw ESoapProxy(QStringLiteral("The SOAP proxy is not bound to a service"));
  const SoapServiceInfo& svc = *m_service;
  const soap::OperationInfo& op = svc.operation(opName);
  const QByteArray envelope = soap::buildEnvelope(svc, op, args);
  const QString action = svc.action(op);

  QByteArray contentType;
  QList<HttpClient::Header> headers;
  // SOAP 1.2 carries the action as a Content-Type parameter, SOAP 1.1 as a SOAPAction header; both
  // are quoted.
  if (svc.version == soap::Version::Soap12) {
    contentType = "application/soap+xml; charset=utf-8;action=\"" + action.toUtf8() + '"';
  } else {
    contentType = "text/xml; charset=utf-8";
    headers.append({"SOAPAction", '"' + action.toUtf8() + '"'});
  }

  HttpClient http;
  // Zero or negative means the default time-out.
  http.setReadTimeoutMs(m_receiveTimeoutMs > 0 ? m_receiveTimeoutMs
                                               : soap::kDefaultReceiveTimeoutMs);
  http.setMaxResponseBytes(soap::kMaxReplyBytes);
  HttpResponse reply;
  try {
    reply = http.post(m_endpoint, envelope, contentType, headers);
  } catch (const HttpError& e) {
    // Any error kind other than Status becomes a transport error.
    if (e.kind() != HttpError::Kind::Status)
      throw ESoapTransport(QStringLiteral("%1 - URL:%2 - SOAPAction:%3")
                               .arg(e.text(), m_endpoint, action));
    // A fault travels with an error status; anything else there is no SOAP reply.
    if (!e.body().isEmpty()) {
      try {
        // The error body is parsed only to surface a fault: ESoapFault propagates, while
        // ESoapReply is swallowed. A body that parses without a fault also ends in the ESoapReply
        // below.
        soap::readReply(e.body(), svc, op, {}, e.contentType());
      } catch (const ESoapReply&) {
      }
    }
    throw ESoapReply(QStringLiteral("The service answered %1 and the reply is not a SOAP "
                                    "message - URL:%2 - SOAPAction:%3")
                         .arg(e.text(), m_endpoint, action));
  }
  // An operation whose result nobody reads (no result element is registered, and the reply
  // is not the result itself): any answer that is not a fault means the service took the
  // call, whatever shape the rest has.
  if (op.resultElement.isEmpty() && !svc.literalParameters) {
    // For these operations any ESoapReply counts as success, but ESoapFault still propagates.
    try {
      return soap::readReply(reply.body, svc, op, result, reply.contentType);
    } catch (const ESoapReply&) {
      return true;
    }
  }
  return soap::readReply(reply.body, svc, op, result, reply.contentType);
}

QString SoapProxy::callText(const QString& opName, const std::vector<soap::Arg>& args) {
  // Presence is not checked here; an absent result returns whatever out holds unread.
  SoapString out(nullptr, operation(opName).resultElement);
  call(opName, args, [&](QXmlStreamReader& r) { out.read(r); });
  return out.value();
}

int SoapProxy::callInt(const QString& opName, const std::vector<soap::Arg>& args) {
  const soap::OperationInfo& op = operation(opName);
  SoapInt out(nullptr, op.resultElement);
  const bool found = call(opName, args, [&](QXmlStreamReader& r) { out.read(r); });
  // Absence is an error only when a result element is registered and marked required.
  if (!op.resultElement.isEmpty() && !found && !op.resultOptional)
    throw ESoapReply(missingResult(opName));
  return out.value();
}

QStringList SoapProxy::callStrings(const QString& opName, const std::vector<soap::Arg>& args) {
  const soap::OperationInfo& op = operation(opName);
  // As in callText, an absent result is not checked.
  SoapStringArray out(nullptr, op.resultElement, op.resultItemName);
  call(opName, args, [&](QXmlStreamReader& r) { out.read(r); });
  return out.value();
}

void SoapProxy::callVoid(const QString& opName, const std::vector<soap::Arg>& args) {
  // The found flag is discarded; only exceptions signal failure.
  call(opName, args);
}
