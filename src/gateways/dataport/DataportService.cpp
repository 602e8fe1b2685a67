/*
 * Describes the Dataport message service to the SOAP layer and gives typed calls over it. The four
 * SOAP_ENUM_DEFINE lines pair each enum's identifiers with the text used on the wire.
 * messageServicesInfo builds the service record: namespace and host shared with the report
 * service, SOAP 1.1, twelve operations, thirty-two message types and the four enumerations. Each
 * MessageServicesSoap method passes its request to the proxy under the name that the record lists
 * for its operation. GetMessageServicesSoap hands the service name to makeInterface.
 */
#include "gateways/dataport/DataportService.h"

#include "gateways/dataport/DataportReport.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;
using namespace dataport;

// The first list repeats the C++ identifiers and the second gives the text for each, in the same
// order as the enum. The two lists differ only where an identifier ends in an underscore:
// FileControl::Name_ pairs with "Name" and MessageState::Read_ with "Read".
SOAP_ENUM_DEFINE(Operators, u"Operators", (std::vector<const char16_t*>{u"Turkcell", u"Avea", u"Vodafone"}),
                 (std::vector<const char16_t*>{u"Turkcell", u"Avea", u"Vodafone"}))
SOAP_ENUM_DEFINE(Unicode, u"Unicode", (std::vector<const char16_t*>{u"Yes", u"No"}),
                 (std::vector<const char16_t*>{u"Yes", u"No"}))
SOAP_ENUM_DEFINE(FileControl, u"FileControl",
                 (std::vector<const char16_t*>{u"UnControl", u"Size", u"Name_", u"Size_Name"}),
                 (std::vector<const char16_t*>{u"UnControl", u"Size", u"Name", u"Size_Name"}))
SOAP_ENUM_DEFINE(MessageState, u"MessageState",
                 (std::vector<const char16_t*>{u"Read_", u"Unread"}),
                 (std::vector<const char16_t*>{u"Read", u"Unread"}))

SoapServiceInfo soap::messageServicesInfo() {
  SoapServiceInfo s;
  s.name = QStringLiteral("MessageServices");
  s.port = QStringLiteral("MessageServicesSoap");
  s.namespaceUri = QString::fromLatin1(kDataportNamespace);
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap11;
  s.defaultEndpoint = QString::fromLatin1(kDataportHost) + QStringLiteral("/MessageServices.asmx");
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?wsdl");
  // Register is declared with the same wrapped helper as the others and returns the plain string
  // type. Its name is then replaced by Register_, which is the name the Register_ method calls, so
  // the two strings must be changed together.
  OperationInfo reg = wrapped("Register", {p("Session", "Session")}, "string");
  reg.name = QStringLiteral("Register_");
  // SendFileSMS is the only operation with two parts: its request element and a File part of type
  // base64Binary, which the method fills from its QByteArray. Every other operation takes a single
  // request element.
  s.operations = {
      reg,
      wrapped("SendSMS", {p("SendSMSRequest", "SendSMSRequest")}, "SendMessageResponse"),
      wrapped("SendTCNOSMS", {p("SendTCNoSMSRequest", "SendTCNoSMSRequest")},
              "SendMessageResponse"),
      wrapped("SendWapPush", {p("SendWappushRequest", "SendWappushRequest")},
              "SendMessageResponse"),
      wrapped("SendMMS", {p("SendMMSRequest", "SendMMSRequest")}, "SendMMSResponse"),
      wrapped("SendTAXNOSMS", {p("SendTaxNoSMSRequest", "SendTaxNoSMSRequest")},
              "SendMessageResponse"),
      wrapped("GetInboxMessages", {p("InboxRequest", "InboxRequest")}, "InboxResponse"),
      wrapped("CreateSendGroup", {p("CreateGroupRequest", "CreateGroupRequest")},
              "CreateGroupResponse"),
      wrapped("SendFileSMS", {p("FileSMSRequest", "FileSMSRequest"), p("File", "base64Binary")},
              "FileSMSResponse"),
      wrapped("SendTCNOSearchGSM", {p("TckGsmSearchRequest", "TckGsmSearchRequest")},
              "SendMessageResponse"),
      wrapped("SendTCNOConfirmGSM", {p("TckGsmConfirmRequest", "TckGsmConfirmRequest")},
              "SendMessageResponse"),
      wrapped("CancelMessages", {p("CancelMessagesRequest", "CancelMessagesRequest")},
              "CancelMessagesResponse"),
  };
  // Lists each of the thirty-two classes declared in DataportService.h exactly once, including the
  // value classes GSM, Content, TCNO and TAXNO and the item classes of the arrays.
  s.messageTypes = {
      type<GSM>(),                type<Content>(),             type<TCNO>(),
      type<TAXNO>(),              type<Session>(),             type<MessageList>(),
      type<SendSMSRequest>(),     type<Result>(),              type<SendMessageResponse>(),
      type<CancelID>(),           type<TCMessageList>(),       type<SendTCNoSMSRequest>(),
      type<TAXMessageList>(),     type<SendTaxNoSMSRequest>(), type<WPContent>(),
      type<WPList>(),             type<SendWappushRequest>(),  type<MMSContent>(),
      type<SendMMSRequest>(),     type<SendMMSResponse>(),     type<InboxRequest>(),
      type<InboxMessage>(),       type<InboxResponse>(),       type<CreateGroupRequest>(),
      type<CreateGroupResponse>(), type<FileSMSRequest>(),     type<FileSMSResponse>(),
      type<TckGsmSearchRequest>(), type<TckGsmConfirmRequest>(), type<CancelMessagesRequest>(),
      type<CanceledMessage>(),    type<CancelMessagesResponse>()};
  // Keeps pointers to the objects enumInfo returns for the four enums, so those objects must
  // outlive the service record.
  s.enumerations = {&soap::enumInfo<Operators>(), &soap::enumInfo<Unicode>(),
                    &soap::enumInfo<FileControl>(), &soap::enumInfo<MessageState>()};
  return s;
}

// Register_ is the only call here that goes through callText: the reply is returned as plain text,
// with no response object built.
QString MessageServicesSoap::Register_(const Session& Session) {
  return proxy().callText(QStringLiteral("Register_"), {&Session});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendSMS(
    const SendSMSRequest& SendSMSRequest) {
  // The request is passed by address as the only part, and the response class is chosen by the
  // template argument. The operations below follow the same pattern.
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendSMS"), {&SendSMSRequest});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendTCNOSMS(
    const SendTCNoSMSRequest& SendTCNoSMSRequest) {
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendTCNOSMS"),
                                                 {&SendTCNoSMSRequest});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendWapPush(
    const SendWappushRequest& SendWappushRequest) {
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendWapPush"),
                                                 {&SendWappushRequest});
}

std::unique_ptr<SendMMSResponse> MessageServicesSoap::SendMMS(
    const SendMMSRequest& SendMMSRequest) {
  return proxy().callObject<SendMMSResponse>(QStringLiteral("SendMMS"), {&SendMMSRequest});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendTAXNOSMS(
    const SendTaxNoSMSRequest& SendTaxNoSMSRequest) {
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendTAXNOSMS"),
                                                 {&SendTaxNoSMSRequest});
}

std::unique_ptr<InboxResponse> MessageServicesSoap::GetInboxMessages(
    const InboxRequest& InboxRequest) {
  return proxy().callObject<InboxResponse>(QStringLiteral("GetInboxMessages"), {&InboxRequest});
}

std::unique_ptr<CreateGroupResponse> MessageServicesSoap::CreateSendGroup(
    const CreateGroupRequest& CreateGroupRequest) {
  return proxy().callObject<CreateGroupResponse>(QStringLiteral("CreateSendGroup"),
                                                 {&CreateGroupRequest});
}

std::unique_ptr<FileSMSResponse> MessageServicesSoap::SendFileSMS(
    const FileSMSRequest& FileSMSRequest, const QByteArray& File_) {
  // The part list mixes the request object, given by address, with the raw File_ bytes, in the
  // same order as the two parts declared for SendFileSMS in messageServicesInfo.
  return proxy().callObject<FileSMSResponse>(QStringLiteral("SendFileSMS"),
                                             {&FileSMSRequest, File_});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendTCNOSearchGSM(
    const TckGsmSearchRequest& TckGsmSearchRequest) {
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendTCNOSearchGSM"),
                                                 {&TckGsmSearchRequest});
}

std::unique_ptr<SendMessageResponse> MessageServicesSoap::SendTCNOConfirmGSM(
    const TckGsmConfirmRequest& TckGsmConfirmRequest) {
  return proxy().callObject<SendMessageResponse>(QStringLiteral("SendTCNOConfirmGSM"),
                                                 {&TckGsmConfirmRequest});
}

std::unique_ptr<CancelMessagesResponse> MessageServicesSoap::CancelMessages(
    const CancelMessagesRequest& CancelMessagesRequest) {
  return proxy().callObject<CancelMessagesResponse>(QStringLiteral("CancelMessages"),
                                                    {&CancelMessagesRequest});
}

std::unique_ptr<MessageServicesSoap> GetMessageServicesSoap(bool useWSDL, const QString& address,
                                                            SoapProxy* proxy) {
  // useWSDL, address and proxy go to makeInterface as given; the service name is the same one
  // messageServicesInfo sets as s.name.
  return soap::makeInterface<MessageServicesSoap>(QStringLiteral("MessageServices"), useWSDL,
                                                  address, proxy);
}
