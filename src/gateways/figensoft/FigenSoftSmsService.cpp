/*
 * Describes the smsservice SOAP service to the shared binding and implements its typed client.
 * smsserviceInfo sets SOAP 1.1, the default endpoint and WSDL address, a 120000 ms receive
 * time-out, and five operations whose ArrayOfString parameters name "string" as their item
 * element. Every operation declares an empty result element. Each client method calls
 * proxy().call, ignores whatever comes back, and returns an empty list, empty text or 0. Errors
 * from proxy().call are not caught here and reach the caller.
 */
#include "gateways/figensoft/FigenSoftSmsService.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;

SoapServiceInfo soap::smsserviceInfo() {
  SoapServiceInfo s;
  s.name = QStringLiteral("smsservice");
  s.port = QStringLiteral("smsserviceSoap");
  // This namespace has no trailing '/', so actionTemplateFor inserts one before "%operationName%".
  s.namespaceUri = QStringLiteral("http://ws.figensoft.invalid/PgApiWs");
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap11;
  s.defaultEndpoint = QStringLiteral("http://ws.figensoft.invalid/api_ws/smsservice.asmx");
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?wsdl");
  s.receiveTimeoutMs = 120000;
  // No result element is registered: replies are accepted unread.
  s.operations = {
      op("SmsInsert_1_N",
         {p("Username"), p("Password"), p("SendDate", "dateTime"), p("ExpireDate", "dateTime"),
          p("Recepients", "ArrayOfString", "string"), p("Message")},
         "ArrayOfString", ""),
      op("SmsInsert_N_N",
         {p("Username"), p("Password"), p("SendDate", "dateTime"), p("ExpireDate", "dateTime"),
          p("Recepients", "ArrayOfString", "string"), p("Messages", "ArrayOfString", "string")},
         "ArrayOfString", ""),
      op("SmsStatus", {p("Username"), p("Password"), p("MessageIDs", "ArrayOfString", "string")},
         "ArrayOfString", ""),
      op("CreditBalance", {p("Username"), p("Password")}, "int", ""),
      op("IdCheck", {p("Username"), p("Password")}, "string", ""),
  };
  return s;
}

ArrayOfString smsserviceSoap::SmsInsert_1_N(const QString& Username, const QString& Password,
                                            const QDateTime& SendDate,
                                            const QDateTime& ExpireDate,
                                            const ArrayOfString& Recepients,
                                            const QString& Message_) {
  // Values go by position: Message_ fills the Message parameter, the two QDateTime values fill the
  // dateTime entries and the list fills the ArrayOfString entry.
  proxy().call(QStringLiteral("SmsInsert_1_N"),
               {Username, Password, SendDate, ExpireDate, Recepients, Message_});
  // The reply is not read, so the list is empty whatever the service answered.
  return {};
}

ArrayOfString smsserviceSoap::SmsInsert_N_N(const QString& Username, const QString& Password,
                                            const QDateTime& SendDate,
                                            const QDateTime& ExpireDate,
                                            const ArrayOfString& Recepients,
                                            const ArrayOfString& Messages) {
  proxy().call(QStringLiteral("SmsInsert_N_N"),
               {Username, Password, SendDate, ExpireDate, Recepients, Messages});
  return {};
}

ArrayOfString smsserviceSoap::SmsStatus(const QString& Username, const QString& Password,
                                        const ArrayOfString& MessageIDs) {
  proxy().call(QStringLiteral("SmsStatus"), {Username, Password, MessageIDs});
  return {};
}

int smsserviceSoap::CreditBalance(const QString& Username, const QString& Password) {
  proxy().call(QStringLiteral("CreditBalance"), {Username, Password});
  // 0 is returned for any balance, since the int result is never read.
  return 0;
}

QString smsserviceSoap::IdCheck(const QString& Username, const QString& Password) {
  proxy().call(QStringLiteral("IdCheck"), {Username, Password});
  return {};
}

std::unique_ptr<smsserviceSoap> GetsmsserviceSoap(bool useWSDL, const QString& address,
                                                  SoapProxy* proxy) {
  // The name passed here matches the service name that smsserviceInfo sets.
  return soap::makeInterface<smsserviceSoap>(QStringLiteral("smsservice"), useWSDL, address,
                                             proxy);
}
