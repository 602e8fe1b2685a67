/*
 * Describes the Dataport report service to the generic SOAP layer and gives typed calls over it.
 * reportServicesInfo fills one service record: its name, port, namespace, SOAP 1.1, the default
 * endpoint and WSDL address, two operations that each take one request element, and the six
 * message classes those operations use. Each ReportServicesSoap method hands its request to the
 * proxy under the operation's name and returns the response object. GetReportServicesSoap passes
 * the same service name to makeInterface.
 */
#include "gateways/dataport/DataportReport.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;
using namespace dataport;

SoapServiceInfo soap::reportServicesInfo() {
  SoapServiceInfo s;
  s.name = QStringLiteral("ReportServices");
  s.port = QStringLiteral("ReportServicesSoap");
  s.namespaceUri = QString::fromLatin1(kDataportNamespace);
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap11;
  s.defaultEndpoint = QString::fromLatin1(kDataportHost) + QStringLiteral("/ReportServices.asmx");
  // The WSDL address is the endpoint with "?WSDL" appended; the message service appends "?wsdl" in
  // lower case.
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?WSDL");
  s.operations = {
      wrapped("GetMessageStatus", {p("MessageStatusRequest", "MessageStatusRequest")},
              "MessageStatusResponse"),
      wrapped("GetFileStatus", {p("FileStatusRequest", "FileStatusRequest")},
              "FileStatusResponse"),
  };
  s.messageTypes = {type<MessageID>(),         type<MessageStatusRequest>(),
                    type<MessageStatus>(),     type<MessageStatusResponse>(),
                    type<FileStatusRequest>(), type<FileStatusResponse>()};
  return s;
}

std::unique_ptr<MessageStatusResponse> ReportServicesSoap::GetMessageStatus(
    const MessageStatusRequest& MessageStatusRequest) {
  // The request goes by address as the call's only part, and the template argument names the
  // response class the result is returned as.
  return proxy().callObject<MessageStatusResponse>(QStringLiteral("GetMessageStatus"),
                                                   {&MessageStatusRequest});
}

std::unique_ptr<FileStatusResponse> ReportServicesSoap::GetFileStatus(
    const FileStatusRequest& FileStatusRequest) {
  return proxy().callObject<FileStatusResponse>(QStringLiteral("GetFileStatus"),
                                                {&FileStatusRequest});
}

std::unique_ptr<ReportServicesSoap> GetReportServicesSoap(bool useWSDL, const QString& address,
                                                          SoapProxy* proxy) {
  return soap::makeInterface<ReportServicesSoap>(QStringLiteral("ReportServices"), useWSDL,
                                                 address, proxy);
}
