#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "gateways/soap/SoapErrors.h"
#include "gateways/soap/SoapMessage.h"

class QXmlStreamReader;

namespace soap {

enum class Version { Soap11, Soap12 };

constexpr const char* kEnvelope11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kEnvelope12 = "http://www.w3.org/2003/05/soap-envelope";
// Replies above this size fail instead of growing memory.
constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;
// The receive time-out of the services that keep the transport's default.
constexpr int kDefaultReceiveTimeoutMs = 60000;

struct ParamInfo {
  QString wireName;
  QString type;      // "string", "int", "boolean", "dateTime", "base64Binary", a type name
  QString itemName;  // array parameters: the item element name
};

struct OperationInfo {
  QString name;      // the proxy's name (Register_)
  QString wireName;  // the name on the wire (Register)
  std::vector<ParamInfo> params;
  QString resultType;     // empty: no result
  QString resultElement;  // empty: none registered (the whole response, or ignored)
  bool resultOptional = true;
  QString resultItemName;  // array results
};

// A message type of the service: its name and a maker (the fields are read off an instance).
struct MessageTypeInfo {
  QString name;
  std::function<std::unique_ptr<SoapMessage>()> make;
};

}  // namespace soap

// The fixed description of one service, registered once at start and read-only afterwards.
struct SoapServiceInfo {
  QString name;  // service name; also the key of its "Servis Adresleri" overrides
  QString port;
  QString namespaceUri;
  QString actionTemplate;  // namespace + "%operationName%" (with "/" only where needed)
  soap::Version version = soap::Version::Soap11;
  bool literalParameters = false;  // the request object is the operation element (Turkcell)
  QString encoding = QStringLiteral("utf-8");
  QString defaultEndpoint;
  QString defaultWsdl;
  int receiveTimeoutMs = soap::kDefaultReceiveTimeoutMs;
  std::vector<soap::OperationInfo> operations;
  std::vector<soap::MessageTypeInfo> messageTypes;
  std::vector<const soap::EnumInfo*> enumerations;

  const soap::OperationInfo& operation(const QString& name) const;  // throws ESoapProxy
  QString action(const soap::OperationInfo& op) const;
};

namespace soap {

// Registers the six services; endpoint and namespace overrides are read from section
// "Servis Adresleri" of settingsFile now (read only, never written). Calling again replaces the
// registration (tests). Services are registered with settingsFilePath() on first use when this
// was never called.
void registerServices(const QString& settingsFile);
const SoapServiceInfo& service(const QString& name);  // throws ESoapProxy when unknown

// A call argument, in the operation's declared parameter order.
using Arg = std::variant<QString, int, bool, QDateTime, QByteArray, const SoapMessage*, QStringList>;

// Builds the request envelope of op with args (SOAP 1.1 wrapper, or for literal services the
// one message argument as the operation element).
QByteArray buildEnvelope(const SoapServiceInfo& svc, const OperationInfo& op,
                         const std::vector<Arg>& args);

// Called with the reader at the result element (or the response element for literal
// services); must consume through its end element.
using ResultReader = std::function<void(QXmlStreamReader&)>;

// Reads a reply body: raises ESoapFault for a fault, ESoapReply for anything unreadable
// (not XML, a DTD, another envelope or namespace, a wrong response element). Returns whether
// the result element was found (always true when op has no result element registered and the
// reply is not a fault).
// contentType is the reply's Content-Type: its charset decodes a reply whose XML does not
// declare its own encoding.
bool readReply(const QByteArray& body, const SoapServiceInfo& svc, const OperationInfo& op,
               const ResultReader& result, const QByteArray& contentType = {});

// The reply as text: by its byte-order mark, else the encoding its XML declaration names,
// else the charset of contentType, else UTF-8. Empty when the encoding named is unknown
// here (the XML reader then tries it itself).
std::optional<QString> replyText(const QByteArray& body, const QByteArray& contentType);

}  // namespace soap

// The object behind every proxy interface: the service it answers, the endpoint and the
// receive time-out. Made per call; holds no connection
// or cookie between calls.
class SoapProxy final {
 public:
  SoapProxy() = default;

  void bind(const SoapServiceInfo* service) { m_service = service; }
  const SoapServiceInfo* service() const { return m_service; }
  void setEndpoint(const QString& url) { m_endpoint = url; }
  const QString& endpoint() const { return m_endpoint; }
  // 0: the transport's default (60000 ms).
  void setReceiveTimeoutMs(int ms) { m_receiveTimeoutMs = ms; }
  int receiveTimeoutMs() const { return m_receiveTimeoutMs; }

  // One HTTP exchange for operation opName (the proxy's name). result is called at the result
  // element when the reply has one; returns whether it had.
  bool call(const QString& opName, const std::vector<soap::Arg>& args,
            const soap::ResultReader& result = {});

  // Typed forms of call(). Absent optional results give empty text / no object / no items;
  // an absent required result is an ESoapReply.
  QString callText(const QString& opName, const std::vector<soap::Arg>& args);
  int callInt(const QString& opName, const std::vector<soap::Arg>& args);
  QStringList callStrings(const QString& opName, const std::vector<soap::Arg>& args);
  void callVoid(const QString& opName, const std::vector<soap::Arg>& args);
  template <class T>
  std::unique_ptr<T> callObject(const QString& opName, const std::vector<soap::Arg>& args) {
    std::unique_ptr<T> out;
    call(opName, args, [&](QXmlStreamReader& r) {
      out = std::make_unique<T>();
      out->readElement(r);
    });
    return out;
  }
  template <class T>
  std::vector<std::unique_ptr<T>> callArray(const QString& opName,
                                            const std::vector<soap::Arg>& args) {
    const soap::OperationInfo& op = operation(opName);
    SoapArray<T> arr(nullptr, op.resultElement, op.resultItemName);
    call(opName, args, [&](QXmlStreamReader& r) { arr.read(r); });
    return arr.take();
  }
  // Literal services: the request object is the operation element; the whole response element
  // is read as Resp. A reply without it is an ESoapReply.
  template <class Resp>
  std::unique_ptr<Resp> callDocument(const QString& opName, const SoapMessage& request) {
    auto out = std::make_unique<Resp>();
    if (!call(opName, {&request}, [&](QXmlStreamReader& r) { out->readElement(r); }))
      throw ESoapReply(missingResult(opName));
    return out;
  }

 private:
  // The bound service's operation; ESoapProxy when unbound or unknown.
  const soap::OperationInfo& operation(const QString& opName) const;
  QString missingResult(const QString& opName) const;

  const SoapServiceInfo* m_service = nullptr;
  QString m_endpoint;
  int m_receiveTimeoutMs = 0;
};

// Base of the six proxy interfaces: a proxy, owned when the factory made it.
class SoapInterface {
 public:
  SoapProxy& proxy() { return *m_proxy; }
  const SoapProxy& proxy() const { return *m_proxy; }

 protected:
  SoapInterface(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : m_owned(std::move(owned)), m_proxy(given ? given : m_owned.get()) {}

 private:
  std::unique_ptr<SoapProxy> m_owned;
  SoapProxy* m_proxy;
};

namespace soap {
// The factory steps shared by the six factories: default address, given or new proxy, binding,
// endpoint, time-out of the service. useWSDL is refused with ESoapProxy (nothing is leaked).
std::unique_ptr<SoapProxy> makeProxy(const QString& serviceName, bool useWSDL,
                                     const QString& address, SoapProxy*& proxy);

template <class Interface>
std::unique_ptr<Interface> makeInterface(const QString& serviceName, bool useWSDL,
                                         const QString& address, SoapProxy* proxy) {
  std::unique_ptr<SoapProxy> owned = makeProxy(serviceName, useWSDL, address, proxy);
  return std::unique_ptr<Interface>(new Interface(proxy, std::move(owned)));
}
}  // namespace soap

// Declares enumInfo<E>() for an enumeration; define it with SOAP_ENUM_DEFINE in a .cpp.
#define SOAP_ENUM_DECLARE(E) \
  template <>                \
  const soap::EnumInfo& soap::enumInfo<E>();
