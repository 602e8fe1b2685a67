/*
 * Describes the SMS web service to the generic SOAP layer and implements its six client
 * operations. turkcellInfo returns the description: SOAP 1.2, literal parameters, a default
 * endpoint with a WSDL address derived from it, a two-minute receive time-out, each operation with
 * its one request parameter, and the message types involved. Each operation method passes its
 * request to the proxy under the operation's name and returns a response object the caller owns.
 * GetTurkcellFastSms101125CSoap builds the interface through soap::makeInterface under the same
 * service name that turkcellInfo sets.
 */
#include "gateways/turkcell/TurkcellFastSms101125C.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;
using namespace turkcell;

SoapServiceInfo soap::turkcellInfo() {
  SoapServiceInfo s;
  s.name = QStringLiteral("TurkcellFastSms101125C");
  s.port = QStringLiteral("TurkcellFastSms101125CSoap12");
  s.namespaceUri = QStringLiteral("http://tempuri.org/");
  // The action template is derived from the namespace just assigned, so this line has to follow
  // namespaceUri and change with it.
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap12;
  s.literalParameters = true;
  s.defaultEndpoint =
      QStringLiteral("http://fastsms.turkcell.invalid/TurkcellFastSms101125C.asmx");
  // The WSDL address is the default endpoint with "?WSDL" appended, so changing the endpoint moves
  // both.
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?WSDL");
  // Two minutes, the time-out the header states for every interface of this service.
  s.receiveTimeoutMs = 120000;
  // One parameter, the request object; the result is the whole response element.
  s.operations = {
      op("SendSmsSimple", {p("parameters", "SendSmsSimple")}, "SendSmsSimpleResponse", ""),
      op("SendSms", {p("parameters", "SendSms")}, "SendSmsResponse", ""),
      op("SendSmsWithScrMsIsdn", {p("parameters", "SendSmsWithScrMsIsdn")},
         "SendSmsWithScrMsIsdnResponse", ""),
      op("SendSmsTCKNo", {p("parameters", "SendSmsTCKNo")}, "SendSmsTCKNoResponse", ""),
      op("SendSmsTR", {p("parameters", "SendSmsTR")}, "SendSmsTRResponse", ""),
      op("GetSmsReport", {p("parameters", "GetSmsReport")}, "GetSmsReportResponse", ""),
  };
  // One request and one response type per operation, in the same order as the operations list
  // above.
  s.messageTypes = {type<SendSmsSimple>(),        type<SendSmsSimpleResponse>(),
                    type<SendSms>(),              type<SendSmsResponse>(),
                    type<SendSmsWithScrMsIsdn>(), type<SendSmsWithScrMsIsdnResponse>(),
                    type<SendSmsTCKNo>(),         type<SendSmsTCKNoResponse>(),
                    type<SendSmsTR>(),            type<SendSmsTRResponse>(),
                    type<GetSmsReport>(),         type<GetSmsReportResponse>()};
  return s;
}

std::unique_ptr<SendSmsSimpleResponse> TurkcellFastSms101125CSoap::SendSmsSimple(
    const turkcell::SendSmsSimple& parameters) {
  // The string passed here is the operation name as registered in turkcellInfo's list, and the
  // template argument is the type the reply is read into.
  return proxy().callDocument<SendSmsSimpleResponse>(QStringLiteral("SendSmsSimple"), parameters);
}

std::unique_ptr<SendSmsResponse> TurkcellFastSms101125CSoap::SendSms(
    const turkcell::SendSms& parameters) {
  return proxy().callDocument<SendSmsResponse>(QStringLiteral("SendSms"), parameters);
}

std::unique_ptr<SendSmsWithScrMsIsdnResponse> TurkcellFastSms101125CSoap::SendSmsWithScrMsIsdn(
    const turkcell::SendSmsWithScrMsIsdn& parameters) {
  return proxy().callDocument<SendSmsWithScrMsIsdnResponse>(
      QStringLiteral("SendSmsWithScrMsIsdn"), parameters);
}

std::unique_ptr<SendSmsTCKNoResponse> TurkcellFastSms101125CSoap::SendSmsTCKNo(
    const turkcell::SendSmsTCKNo& parameters) {
  return proxy().callDocument<SendSmsTCKNoResponse>(QStringLiteral("SendSmsTCKNo"), parameters);
}

std::unique_ptr<SendSmsTRResponse> TurkcellFastSms101125CSoap::SendSmsTR(
    const turkcell::SendSmsTR& parameters) {
  return proxy().callDocument<SendSmsTRResponse>(QStringLiteral("SendSmsTR"), parameters);
}

std::unique_ptr<GetSmsReportResponse> TurkcellFastSms101125CSoap::GetSmsReport(
    const turkcell::GetSmsReport& parameters) {
  return proxy().callDocument<GetSmsReportResponse>(QStringLiteral("GetSmsReport"), parameters);
}

std::unique_ptr<TurkcellFastSms101125CSoap> GetTurkcellFastSms101125CSoap(bool useWSDL,
                                                                          const QString& address,
                                                                          SoapProxy* proxy) {
  // The arguments pass through unchanged; the name given here is the service name set in
  // turkcellInfo.
  return soap::makeInterface<TurkcellFastSms101125CSoap>(
      QStringLiteral("TurkcellFastSms101125C"), useWSDL, address, proxy);
}
