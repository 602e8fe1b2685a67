/*
 * Declares the Dataport message service's data classes, its four enums and the MessageServicesSoap
 * interface. Every class derives from SoapMessage, gives its element name to the base and binds
 * each field member to itself through this, together with the field's element name. Nested data
 * hangs off SoapObject and SoapArray members, so a caller builds a request by setting fields,
 * calling make on an object member and append on an array member. The SMS requests addressed by
 * GSM number, TC number and tax number share one header of session, operator, group, originator,
 * short number, unicode flag and dates, and differ only in the list object they carry.
 */
#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "gateways/soap/SoapService.h"

// Dataport message service (service MessageServices, port MessageServicesSoap, SOAP 1.1,
// document wrapped). Strings are optional; Operator, Isunicode, State and ControlType required.

namespace dataport {

// SOAP_ENUM_DEFINE in DataportService.cpp lists one name and one wire text for each identifier, in
// this order; when changing an enum, keep it and both lists in step.
enum class Operators { Turkcell, Avea, Vodafone };
enum class Unicode { Yes, No };
enum class FileControl { UnControl, Size, Name_, Size_Name };  // Name_ goes out as "Name"
enum class MessageState { Read_, Unread };                     // Read_ goes out as "Read"

// Defines a message class with one optional string field called Value. The element name comes from
// pasting u"" before the stringized argument, so GSM yields the UTF-16 literal u"GSM".
#define ULAKHAN_DATAPORT_VALUE_TYPE(Name)       \
  class Name final : public SoapMessage {       \
   public:                                      \
    Name() : SoapMessage(u"" #Name) {}          \
    SoapString Value{this, u"Value"};           \
  };
// Four value classes, each one element with a Value child, unlike CancelID, whose text is the
// element's own content. The macro is undefined right after these four lines, so the name does not
// reach files that include this header.
ULAKHAN_DATAPORT_VALUE_TYPE(GSM)
ULAKHAN_DATAPORT_VALUE_TYPE(Content)
ULAKHAN_DATAPORT_VALUE_TYPE(TCNO)
ULAKHAN_DATAPORT_VALUE_TYPE(TAXNO)
#undef ULAKHAN_DATAPORT_VALUE_TYPE

class Session final : public SoapMessage {
 public:
  // The log-in record that Register_ sends; TDataportGateway puts the returned text into the
  // SessionID of the request that follows.
  Session() : SoapMessage(u"Session") {}
  SoapString AccountNumber{this, u"AccountNumber"};
  SoapString UserName{this, u"UserName"};
  SoapString Password{this, u"Password"};
};

class MessageList final : public SoapMessage {
 public:
  MessageList() : SoapMessage(u"MessageList") {}
  // DataPortSendSMS appends one GSM item and one Content item, so a single number and a single
  // text go out together.
  SoapArray<GSM> GSMList{this, u"GSMList", u"GSM"};
  SoapArray<Content> ContentList{this, u"ContentList", u"Content"};
};

class SendSMSRequest final : public SoapMessage {
 public:
  SendSMSRequest() : SoapMessage(u"SendSMSRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString GroupID{this, u"GroupID"};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapEnum<Unicode> Isunicode{this, u"Isunicode", soap::FieldKind::Required};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  // The type is qualified with dataport:: because the member takes its type's name; an unqualified
  // use would change the meaning of MessageList within the class.
  SoapObject<dataport::MessageList> MessageList{this, u"MessageList"};
};

class Result final : public SoapMessage {
 public:
  Result() : SoapMessage(u"Result") {}
  SoapString MessageID{this, u"MessageID"};
  SoapString Status{this, u"Status"};
};

class SendMessageResponse final : public SoapMessage {
 public:
  SendMessageResponse() : SoapMessage(u"SendMessageResponse") {}
  // DataPortSendSMS reads only the MessageID of the first Result; an empty Results gives it empty
  // text.
  SoapArray<dataport::Result> Results{this, u"Results", u"Result"};
  SoapString Error{this, u"Error"};
};

class CancelID final : public SoapMessage {
 public:
  CancelID() : SoapMessage(u"CancelID") {}
  // Like MessageID in the report service, the identifier is the element's own text rather than a
  // Value child.
  SoapText Value{this};
};

class TCMessageList final : public SoapMessage {
 public:
  TCMessageList() : SoapMessage(u"TCMessageList") {}
  SoapArray<TCNO> TCNOList{this, u"TCNOList", u"TCNO"};
  SoapArray<Content> ContentList{this, u"ContentList", u"Content"};
};

class SendTCNoSMSRequest final : public SoapMessage {
 public:
  SendTCNoSMSRequest() : SoapMessage(u"SendTCNoSMSRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString GroupID{this, u"GroupID"};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapEnum<Unicode> Isunicode{this, u"Isunicode", soap::FieldKind::Required};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  SoapObject<dataport::TCMessageList> TCMessageList{this, u"TCMessageList"};
};

class TAXMessageList final : public SoapMessage {
 public:
  TAXMessageList() : SoapMessage(u"TAXMessageList") {}
  SoapArray<TAXNO> TAXNOList{this, u"TAXNOList", u"TAXNO"};
  SoapArray<Content> ContentList{this, u"ContentList", u"Content"};
};

class SendTaxNoSMSRequest final : public SoapMessage {
 public:
  SendTaxNoSMSRequest() : SoapMessage(u"SendTaxNoSMSRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString GroupID{this, u"GroupID"};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapEnum<Unicode> Isunicode{this, u"Isunicode", soap::FieldKind::Required};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  // The member TaxMessageList and the type TAXMessageList differ in case, so this is the one
  // SoapObject member here whose type needs no dataport:: qualifier.
  SoapObject<TAXMessageList> TaxMessageList{this, u"TaxMessageList"};
};

class WPContent final : public SoapMessage {
 public:
  WPContent() : SoapMessage(u"WPContent") {}
  SoapString URL{this, u"URL"};
  SoapString Indicator{this, u"Indicator"};
};

class WPList final : public SoapMessage {
 public:
  WPList() : SoapMessage(u"WPList") {}
  SoapArray<GSM> GSMList{this, u"GSMList", u"GSM"};
  SoapArray<WPContent> WPContentList{this, u"WPContentList", u"WPContent"};
};

// The wap push request, like SendMMSRequest, has no Isunicode field; Operator is its only Required
// field.
class SendWappushRequest final : public SoapMessage {
 public:
  SendWappushRequest() : SoapMessage(u"SendWappushRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString GroupID{this, u"GroupID"};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  SoapObject<dataport::WPList> WPList{this, u"WPList"};
};

class MMSContent final : public SoapMessage {
 public:
  MMSContent() : SoapMessage(u"MMSContent") {}
  // MMSFile is the only SoapBytes field among these messages. SendFileSMS does not use a field: it
  // passes its file as a separate part beside FileSMSRequest.
  SoapBytes MMSFile{this, u"MMSFile"};
  SoapString FileName{this, u"FileName"};
  SoapString Subject{this, u"Subject"};
  // Message_ ends in an underscore but its element is Message; the same pairing appears in
  // InboxMessage and FileSMSRequest.
  SoapString Message_{this, u"Message"};
  SoapString Smil{this, u"Smil"};
};

class SendMMSRequest final : public SoapMessage {
 public:
  SendMMSRequest() : SoapMessage(u"SendMMSRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString GroupID{this, u"GroupID"};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  // GSMList sits directly in this request, with no wrapping list object as in SendSMSRequest.
  SoapArray<GSM> GSMList{this, u"GSMList", u"GSM"};
  SoapString FileID{this, u"FileID"};
  SoapObject<dataport::MMSContent> MMSContent{this, u"MMSContent"};
};

class SendMMSResponse final : public SoapMessage {
 public:
  SendMMSResponse() : SoapMessage(u"SendMMSResponse") {}
  SoapString MMSFileID{this, u"MMSFileID"};
  SoapArray<dataport::Result> Results{this, u"Results", u"Result"};
  SoapString Error{this, u"Error"};
};

class InboxRequest final : public SoapMessage {
 public:
  InboxRequest() : SoapMessage(u"InboxRequest") {}
  SoapString LastDate{this, u"LastDate"};
  SoapString FirstDate{this, u"FirstDate"};
  // State and Operator are Required even though every other filter field is optional; InboxMessage
  // returns State and Operator only as plain strings, not as enums.
  SoapEnum<MessageState> State{this, u"State", soap::FieldKind::Required};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString Prefix{this, u"Prefix"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapString SessionID{this, u"SessionID"};
};

class InboxMessage final : public SoapMessage {
 public:
  InboxMessage() : SoapMessage(u"InboxMessage") {}
  SoapString MessageID{this, u"MessageID"};
  SoapString Sender{this, u"Sender"};
  SoapString SourceNumber{this, u"SourceNumber"};
  SoapString Message_{this, u"Message"};
  SoapString SendDate{this, u"SendDate"};
  SoapString State{this, u"State"};
  SoapString Operator{this, u"Operator"};
};

class InboxResponse final : public SoapMessage {
 public:
  InboxResponse() : SoapMessage(u"InboxResponse") {}
  // Error here is the only field in these messages marked Unqualified; every other field uses the
  // default or Required kind.
  SoapString Error{this, u"Error", soap::FieldKind::Unqualified};
  SoapArray<dataport::InboxMessage> InboxMessageList{this, u"InboxMessageList",
                                                     u"InboxMessage"};
};

class CreateGroupRequest final : public SoapMessage {
 public:
  CreateGroupRequest() : SoapMessage(u"CreateGroupRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapString GroupName{this, u"GroupName"};
};

class CreateGroupResponse final : public SoapMessage {
 public:
  CreateGroupResponse() : SoapMessage(u"CreateGroupResponse") {}
  SoapString Result{this, u"Result"};
  SoapString GroupID{this, u"GroupID"};
};

class FileSMSRequest final : public SoapMessage {
 public:
  FileSMSRequest() : SoapMessage(u"FileSMSRequest") {}
  SoapString SessionID{this, u"SessionID"};
  // The file is not a field of this class; SendFileSMS passes it as the File part beside this
  // request, and no recipient list is declared here.
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapEnum<Unicode> Isunicode{this, u"Isunicode", soap::FieldKind::Required};
  SoapString SendDate{this, u"SendDate"};
  SoapString DeleteDate{this, u"DeleteDate"};
  SoapString Message_{this, u"Message"};
  SoapEnum<FileControl> ControlType{this, u"ControlType", soap::FieldKind::Required};
  SoapString FileName{this, u"FileName"};
};

class FileSMSResponse final : public SoapMessage {
 public:
  FileSMSResponse() : SoapMessage(u"FileSMSResponse") {}
  SoapString Result{this, u"Result"};
  SoapString GroupID{this, u"GroupID"};
  SoapString FileID{this, u"FileID"};
};

class TckGsmSearchRequest final : public SoapMessage {
 public:
  TckGsmSearchRequest() : SoapMessage(u"TckGsmSearchRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  // The element is TCNoList, not TCNOList as in TCMessageList, though its items are TCNO elements
  // in both.
  SoapArray<TCNO> TCNoList{this, u"TCNoList", u"TCNO"};
};

class TckGsmConfirmRequest final : public SoapMessage {
 public:
  TckGsmConfirmRequest() : SoapMessage(u"TckGsmConfirmRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapEnum<Operators> Operator{this, u"Operator", soap::FieldKind::Required};
  SoapString Orginator{this, u"Orginator"};
  SoapString ShortNumber{this, u"ShortNumber"};
  SoapArray<TCNO> TCNoList{this, u"TCNoList", u"TCNO"};
  // The confirm request is the search request with a GSMList added.
  SoapArray<GSM> GSMList{this, u"GSMList", u"GSM"};
};

class CancelMessagesRequest final : public SoapMessage {
 public:
  CancelMessagesRequest() : SoapMessage(u"CancelMessagesRequest") {}
  SoapArray<CancelID> CancelIDs{this, u"CancelIDs", u"CancelID"};
  SoapString SessionID{this, u"SessionID"};
};

class CanceledMessage final : public SoapMessage {
 public:
  CanceledMessage() : SoapMessage(u"CanceledMessage") {}
  SoapString Status{this, u"Status"};
  SoapString MessageID{this, u"MessageID"};
};

class CancelMessagesResponse final : public SoapMessage {
 public:
  CancelMessagesResponse() : SoapMessage(u"CancelMessagesResponse") {}
  // The array member and its item element share the name CanceledMessage, so the item type needs
  // the dataport:: prefix.
  SoapArray<dataport::CanceledMessage> CanceledMessage{this, u"CanceledMessage",
                                                       u"CanceledMessage"};
  SoapString Error{this, u"Error"};
};

}  // namespace dataport

// Declared outside namespace dataport, so each enum is named in full; the matching definitions are
// the SOAP_ENUM_DEFINE lines in DataportService.cpp.
SOAP_ENUM_DECLARE(dataport::Operators)
SOAP_ENUM_DECLARE(dataport::Unicode)
SOAP_ENUM_DECLARE(dataport::FileControl)
SOAP_ENUM_DECLARE(dataport::MessageState)

// Object results are owned by the caller; an absent result element gives no object.
class MessageServicesSoap final : public SoapInterface {
 public:
  // A borrowed proxy pointer and an owned proxy go on unchanged to SoapInterface, as in
  // ReportServicesSoap.
  MessageServicesSoap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  // The only method here that returns plain text rather than an owned response object.
  QString Register_(const dataport::Session& Session);
  std::unique_ptr<dataport::SendMessageResponse> SendSMS(
      const dataport::SendSMSRequest& SendSMSRequest);
  std::unique_ptr<dataport::SendMessageResponse> SendTCNOSMS(
      const dataport::SendTCNoSMSRequest& SendTCNoSMSRequest);
  std::unique_ptr<dataport::SendMessageResponse> SendWapPush(
      const dataport::SendWappushRequest& SendWappushRequest);
  std::unique_ptr<dataport::SendMMSResponse> SendMMS(
      const dataport::SendMMSRequest& SendMMSRequest);
  std::unique_ptr<dataport::SendMessageResponse> SendTAXNOSMS(
      const dataport::SendTaxNoSMSRequest& SendTaxNoSMSRequest);
  std::unique_ptr<dataport::InboxResponse> GetInboxMessages(
      const dataport::InboxRequest& InboxRequest);
  std::unique_ptr<dataport::CreateGroupResponse> CreateSendGroup(
      const dataport::CreateGroupRequest& CreateGroupRequest);
  // File_ holds the raw bytes of the File part, which the operation record declares as
  // base64Binary.
  std::unique_ptr<dataport::FileSMSResponse> SendFileSMS(
      const dataport::FileSMSRequest& FileSMSRequest, const QByteArray& File_);
  std::unique_ptr<dataport::SendMessageResponse> SendTCNOSearchGSM(
      const dataport::TckGsmSearchRequest& TckGsmSearchRequest);
  std::unique_ptr<dataport::SendMessageResponse> SendTCNOConfirmGSM(
      const dataport::TckGsmConfirmRequest& TckGsmConfirmRequest);
  std::unique_ptr<dataport::CancelMessagesResponse> CancelMessages(
      const dataport::CancelMessagesRequest& CancelMessagesRequest);
};

// useWSDL true is refused (ESoapProxy). Time-out: the transport default.
std::unique_ptr<MessageServicesSoap> GetMessageServicesSoap(bool useWSDL = false,
                                                            const QString& address = QString(),
                                                            SoapProxy* proxy = nullptr);

namespace soap {
SoapServiceInfo messageServicesInfo();
}
