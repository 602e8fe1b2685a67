/*
 * Describes the FastApi SOAP service to the shared SOAP binding and implements its typed client
 * over that description. fastApiInfo fills a SoapServiceInfo with the service and port names, the
 * namespace, SOAP 1.1, the default endpoint and WSDL address, a 120000 ms receive time-out, and
 * one OperationInfo per operation whose parameters are listed in wire order. Each FastApiSoap
 * method hands its arguments, in exactly that order, to proxy() under the operation name and
 * returns the text or int result. GetFastApiSoap builds the interface through makeInterface under
 * "FastApi", the same name fastApiInfo gives the service.
 */
#include "gateways/fastapi/FastApi.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;

namespace {
// Parameters shared by the three send operations, which differ only in the fourth wire name, taken
// from recipient. The send methods pass their values by position, so isOtn must stay the seventh
// entry (boolean) and responseType the ninth (int).
std::vector<soap::ParamInfo> sendParams(const char* recipient) {
  return {p("userName"),       p("password"),     p("sender"),
          p(recipient),        p("messageContent"), p("msgSpecialId"),
          p("isOtn", "boolean"), p("headerCode"), p("responseType", "int"),
          p("optionalParameters")};
}
}  // namespace

SoapServiceInfo soap::fastApiInfo() {
  SoapServiceInfo s;
  s.name = QStringLiteral("FastApi");
  s.port = QStringLiteral("FastApiSoap");
  s.namespaceUri = QStringLiteral("http://tempuri.org/");
  // The namespace ends in '/', so actionTemplateFor appends "%operationName%" directly instead of
  // adding another slash.
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap11;
  s.defaultEndpoint = QStringLiteral("http://fastapi.turkcell.invalid/FastApi.asmx");
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?WSDL");
  s.receiveTimeoutMs = 120000;
  // wrapped names each result element after its operation plus "Result" (SendSms reads
  // SendSmsResult) and makes it optional. GetCredit is declared with op and resultOptional false,
  // so its GetCreditResult must be present.
  s.operations = {
      wrapped("SendSms", sendParams("phone"), "string"),
      wrapped("SendSmsTaxNo", sendParams("taxno"), "string"),
      wrapped("SendSmsTckn", sendParams("tckn"), "string"),
      wrapped("GetStatus",
              {p("userName"), p("password"), p("id"), p("responseType", "int"),
               p("optionalParameters")},
              "string"),
      wrapped("GetSenderInfo",
              {p("userName"), p("password"), p("responseType", "int"), p("optionalParameters")},
              "string"),
      op("GetCredit", {p("userName"), p("password"), p("optionalParameters")}, "int",
         "GetCreditResult", false),
  };
  return s;
}

QString FastApiSoap::SendSms(const QString& userName, const QString& password,
                             const QString& sender, const QString& phone,
                             const QString& messageContent, const QString& msgSpecialId,
                             bool isOtn, const QString& headerCode, int responseType,
                             const QString& optionalParameters) {
  // The value list follows sendParams("phone") position by position, and the two other send
  // methods do the same with their own recipient.
  return proxy().callText(QStringLiteral("SendSms"),
                          {userName, password, sender, phone, messageContent, msgSpecialId,
                           isOtn, headerCode, responseType, optionalParameters});
}

QString FastApiSoap::SendSmsTaxNo(const QString& userName, const QString& password,
                                  const QString& sender, const QString& taxno,
                                  const QString& messageContent, const QString& msgSpecialId,
                                  bool isOtn, const QString& headerCode, int responseType,
                                  const QString& optionalParameters) {
  return proxy().callText(QStringLiteral("SendSmsTaxNo"),
                          {userName, password, sender, taxno, messageContent, msgSpecialId,
                           isOtn, headerCode, responseType, optionalParameters});
}

QString FastApiSoap::SendSmsTckn(const QString& userName, const QString& password,
                                 const QString& sender, const QString& tckn,
                                 const QString& messageContent, const QString& msgSpecialId,
                                 bool isOtn, const QString& headerCode, int responseType,
                                 const QString& optionalParameters) {
  return proxy().callText(QStringLiteral("SendSmsTckn"),
                          {userName, password, sender, tckn, messageContent, msgSpecialId,
                           isOtn, headerCode, responseType, optionalParameters});
}

QString FastApiSoap::GetStatus(const QString& userName, const QString& password,
                               const QString& id, int responseType,
                               const QString& optionalParameters) {
  return proxy().callText(QStringLiteral("GetStatus"),
                          {userName, password, id, responseType, optionalParameters});
}

QString FastApiSoap::GetSenderInfo(const QString& userName, const QString& password,
                                   int responseType, const QString& optionalParameters) {
  return proxy().callText(QStringLiteral("GetSenderInfo"),
                          {userName, password, responseType, optionalParameters});
}

int FastApiSoap::GetCredit(const QString& userName, const QString& password,
                           const QString& optionalParameters) {
  // callInt matches GetCredit's declared result type int; the text operations use callText.
  return proxy().callInt(QStringLiteral("GetCredit"), {userName, password, optionalParameters});
}

std::unique_ptr<FastApiSoap> GetFastApiSoap(bool useWSDL, const QString& address,
                                            SoapProxy* proxy) {
  return soap::makeInterface<FastApiSoap>(QStringLiteral("FastApi"), useWSDL, address, proxy);
}
