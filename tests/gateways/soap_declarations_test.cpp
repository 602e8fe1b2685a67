// The six service descriptions, table by table: every operation with its wire names,
// parameters and result, every message type with its fields in wire order, every
// enumeration. The calls the program makes are tested on the wire elsewhere; these tables
// keep the operations and types that are only declared from drifting.
#include <gtest/gtest.h>

#include <QUrl>

#include "gateways/dataport/DataportReport.h"
#include "gateways/dataport/DataportService.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/figensoft/FigenSoftSmsService.h"
#include "gateways/ttmesaj/ttmesaj.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"

namespace {

// "Register_=Register(Session:Session) -> RegisterResult:string"; "!" marks a required
// result, [item] the item element of an array.
QString describe(const soap::OperationInfo& op) {
  // An operation whose C++ name differs from its wire name prints as "name=wire", for example
  // "Register_=Register". Otherwise only the wire name is printed.
  QString out = op.name == op.wireName ? op.wireName : op.name + u'=' + op.wireName;
  // Parameters are printed in declaration order, which the tables take as wire order.
  QStringList params;
  // An array parameter adds its item element in brackets, for example
  // "Recepients:ArrayOfString[string]".
  for (const auto& p : op.params)
    params << p.wireName + u':' + p.type + (p.itemName.isEmpty() ? QString() : u'[' + p.itemName + u']');
  // An operation with no parameters still prints "()".
  out += u'(' + params.join(u',') + u')';
  // An operation without a result type, such as sendSMSbyInteractive, prints no arrow at all.
  if (!op.resultType.isEmpty()) {
    // resultElement may be empty. The smsservice operations then print " -> :ArrayOfString".
    out += QStringLiteral(" -> ") + op.resultElement + u':' + op.resultType;
    // A required result is marked with '!', for example "GetCreditResult:int!".
    if (!op.resultOptional) out += u'!';
    // The item name comes after the '!', so a required array would read "X:T![item]".
    if (!op.resultItemName.isEmpty()) out += u'[' + op.resultItemName + u']';
  }
  // The result is compared as a whole string, so any change to a name, type or flag shows up as
  // one differing line.
  return out;
}

// "Type{Field:type,...}"; "!" required, "~" unqualified, "^" raw XML, "#text" the text
// content, [item] the item element of an array.
QString describe(const SoapMessage& m) {
  // Fields are printed in the order m.fields() yields them, which the tables take as wire order.
  QStringList fields;
  for (const SoapField* f : m.fields()) {
    // A text-content field has no element of its own, so its name prints as "#text", for example
    // "CancelID{#text:string}".
    QString s = f->kind() == soap::FieldKind::TextContent ? QStringLiteral("#text")
                                                          : f->wireName().toString();
    // The type name follows a colon whatever the field's kind.
    s += u':' + f->typeName();
    // Each field has exactly one kind, so at most one marker is added. Kinds not listed, like the
    // default optional qualified element, add none.
    switch (f->kind()) {
      case soap::FieldKind::Required: s += u'!'; break;
      case soap::FieldKind::Unqualified: s += u'~'; break;
      case soap::FieldKind::RawXml: s += u'^'; break;
      default: break;
    }
    // Array fields add their item element, for example "GSMList:ArrayOfGSM[GSM]".
    if (!f->itemName().isEmpty()) s += u'[' + f->itemName().toString() + u']';
    fields << s;
  }
  // The type name comes from the message instance itself, not from the service table entry.
  return m.typeName().toString() + u'{' + fields.join(u',') + u'}';
}

// "port SOAP version [literal] endpoint path, description query, time-out, action".
QString bindingOf(const SoapServiceInfo& s) {
  // Only the path of the endpoint is kept, so the expected strings do not depend on the host part
  // of the default endpoint.
  const QUrl endpoint(s.defaultEndpoint);
  // The WSDL part is whatever follows the endpoint text, so it assumes the WSDL address starts
  // with the endpoint, leaving "?wsdl" or "?WSDL". The action is that of the first operation, so
  // the service needs at least one. With the namespace removed, the action shows whether the
  // namespace ends in a slash: "/SmsInsert_1_N" against "SendSmsSimple".
  return QStringList{s.port,
                     s.version == soap::Version::Soap12 ? QStringLiteral("1.2") : QStringLiteral("1.1"),
                     s.literalParameters ? QStringLiteral("literal") : QStringLiteral("wrapped"),
                     endpoint.path(), s.defaultWsdl.mid(s.defaultEndpoint.size()),
                     QString::number(s.receiveTimeoutMs),
                     s.action(s.operations.front()).mid(s.namespaceUri.size())}
      .join(u' ');
}

// One line per operation, in the service's declaration order.
QStringList operationsOf(const SoapServiceInfo& s) {
  QStringList out;
  for (const auto& op : s.operations) out << describe(op);
  return out;
}

// Each message type is described from a fresh instance built through make(), since the field list
// belongs to an instance.
QStringList typesOf(const SoapServiceInfo& s) {
  QStringList out;
  // The instance is only read, and it lives only for this expression.
  for (const auto& t : s.messageTypes) out << describe(*t.make());
  return out;
}

// One line per enumeration: its type name, then its values in order.
QStringList enumsOf(const SoapServiceInfo& s) {
  QStringList out;
  for (const soap::EnumInfo* e : s.enumerations) {
    QStringList values;
    // names and wireNames are read at the same index, so wireNames must have at least as many
    // entries as names.
    for (size_t i = 0; i < e->names.size(); ++i) {
      // The entries are UTF-16 strings read up to their terminator.
      const QString name = QString::fromUtf16(e->names[i]);
      const QString wire = QString::fromUtf16(e->wireNames[i]);
      // A value whose C++ name differs from its wire name prints as "name=wire", for example
      // "Name_=Name".
      values << (name == wire ? name : name + u'=' + wire);
    }
    // An enumeration with no values would print "Type{}".
    out << QString::fromUtf16(e->typeName) + u'{' + values.join(u',') + u'}';
  }
  return out;
}

}  // namespace

// One test covers all six services, each in its own scope. SCOPED_TRACE names the service in any
// failure message, and EXPECT_EQ lets every table report.
TEST(SoapDeclarations, everyOperationTypeAndEnumerationOfEachService) {
  {
    SCOPED_TRACE("smsservice");
    // The description is returned by value and read only through the helpers above.
    const SoapServiceInfo s = soap::smsserviceInfo();
    // Trace: port "smsserviceSoap", version 1.1, wrapped parameters, endpoint path, "?wsdl" after
    // the endpoint, 120000 ms, and the first action minus the namespace.
    EXPECT_EQ(bindingOf(s), "smsserviceSoap 1.1 wrapped /api_ws/smsservice.asmx ?wsdl 120000 /SmsInsert_1_N");
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("SmsInsert_1_N(Username:string,Password:string,SendDate:dateTime,ExpireDate:dateTime,Recepients:ArrayOfString[string],Message:string) -> :ArrayOfString"),
      QStringLiteral("SmsInsert_N_N(Username:string,Password:string,SendDate:dateTime,ExpireDate:dateTime,Recepients:ArrayOfString[string],Messages:ArrayOfString[string]) -> :ArrayOfString"),
      QStringLiteral("SmsStatus(Username:string,Password:string,MessageIDs:ArrayOfString[string]) -> :ArrayOfString"),
      QStringLiteral("CreditBalance(Username:string,Password:string) -> :int"),
      QStringLiteral("IdCheck(Username:string,Password:string) -> :string"),
    }));
    // This service declares no message types or enumerations. Its operations take plain
    // parameters.
    EXPECT_EQ(typesOf(s), QStringList());
    EXPECT_EQ(enumsOf(s), QStringList());
  }
  {
    SCOPED_TRACE("TurkcellFastSms101125C");
    const SoapServiceInfo s = soap::turkcellInfo();
    // SOAP 1.2 with literal parameters: each operation takes one "parameters" element of its own
    // message type.
    EXPECT_EQ(bindingOf(s), "TurkcellFastSms101125CSoap12 1.2 literal /TurkcellFastSms101125C.asmx ?WSDL 120000 SendSmsSimple");
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("SendSmsSimple(parameters:SendSmsSimple) -> :SendSmsSimpleResponse"),
      QStringLiteral("SendSms(parameters:SendSms) -> :SendSmsResponse"),
      QStringLiteral("SendSmsWithScrMsIsdn(parameters:SendSmsWithScrMsIsdn) -> :SendSmsWithScrMsIsdnResponse"),
      QStringLiteral("SendSmsTCKNo(parameters:SendSmsTCKNo) -> :SendSmsTCKNoResponse"),
      QStringLiteral("SendSmsTR(parameters:SendSmsTR) -> :SendSmsTRResponse"),
      QStringLiteral("GetSmsReport(parameters:GetSmsReport) -> :GetSmsReportResponse"),
    }));
    // All fields print without markers, so every one of them is an optional, namespace-qualified
    // element.
    EXPECT_EQ(typesOf(s), (QStringList{
      QStringLiteral("SendSmsSimple{UserName:string,Password:string,Sender:string,Phone:string,MessageContent:string,MsgSpecialId:string}"),
      QStringLiteral("SendSmsSimpleResponse{SendSmsSimpleResult:string}"),
      QStringLiteral("SendSms{UserName:string,Password:string,Sender:string,Phone:string,MessageContent:string,MsgSpecialId:string,MsgIdList:string}"),
      QStringLiteral("SendSmsResponse{SendSmsResult:string,MsgIdList:string}"),
      QStringLiteral("SendSmsWithScrMsIsdn{srcMSISDN:string,UserName:string,Password:string,Sender:string,Phone:string,MessageContent:string,MsgSpecialId:string,MsgIdList:string}"),
      QStringLiteral("SendSmsWithScrMsIsdnResponse{SendSmsWithScrMsIsdnResult:string,MsgIdList:string}"),
      QStringLiteral("SendSmsTCKNo{UserName:string,Password:string,Sender:string,Phone:string,MessageContent:string,MsgSpecialId:string,MsgIdList:string}"),
      QStringLiteral("SendSmsTCKNoResponse{SendSmsTCKNoResult:string,MsgIdList:string}"),
      QStringLiteral("SendSmsTR{UserName:string,Password:string,Sender:string,Phone:string,MessageContent:string,MsgSpecialId:string,MsgIdList:string}"),
      QStringLiteral("SendSmsTRResponse{SendSmsTRResult:string,MsgIdList:string}"),
      QStringLiteral("GetSmsReport{UserName:string,Password:string,Sender:string,MsgIdList:string}"),
      QStringLiteral("GetSmsReportResponse{GetSmsReportResult:string,TurkcellMsgIdReportList:string}"),
    }));
    // No enumerations; every field is a plain string.
    EXPECT_EQ(enumsOf(s), QStringList());
  }
  {
    SCOPED_TRACE("FastApi");
    const SoapServiceInfo s = soap::fastApiInfo();
    // Same 120000 ms time-out as the first service, but wrapped parameters under SOAP 1.1.
    EXPECT_EQ(bindingOf(s), "FastApiSoap 1.1 wrapped /FastApi.asmx ?WSDL 120000 SendSms");
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("SendSms(userName:string,password:string,sender:string,phone:string,messageContent:string,msgSpecialId:string,isOtn:boolean,headerCode:string,responseType:int,optionalParameters:string) -> SendSmsResult:string"),
      QStringLiteral("SendSmsTaxNo(userName:string,password:string,sender:string,taxno:string,messageContent:string,msgSpecialId:string,isOtn:boolean,headerCode:string,responseType:int,optionalParameters:string) -> SendSmsTaxNoResult:string"),
      QStringLiteral("SendSmsTckn(userName:string,password:string,sender:string,tckn:string,messageContent:string,msgSpecialId:string,isOtn:boolean,headerCode:string,responseType:int,optionalParameters:string) -> SendSmsTcknResult:string"),
      QStringLiteral("GetStatus(userName:string,password:string,id:string,responseType:int,optionalParameters:string) -> GetStatusResult:string"),
      QStringLiteral("GetSenderInfo(userName:string,password:string,responseType:int,optionalParameters:string) -> GetSenderInfoResult:string"),
      QStringLiteral("GetCredit(userName:string,password:string,optionalParameters:string) -> GetCreditResult:int!"),
    }));
    // Parameters are plain values here too, so there are no message types.
    EXPECT_EQ(typesOf(s), QStringList());
    EXPECT_EQ(enumsOf(s), QStringList());
  }
  {
    SCOPED_TRACE("MessageServices");
    const SoapServiceInfo s = soap::messageServicesInfo();
    // This service, and the two after it, use a 60000 ms time-out.
    EXPECT_EQ(bindingOf(s), "MessageServicesSoap 1.1 wrapped /MessageServices.asmx ?wsdl 60000 Register");
    // Only Register is renamed in C++. SendFileSMS is the only operation with two parameters.
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("Register_=Register(Session:Session) -> RegisterResult:string"),
      QStringLiteral("SendSMS(SendSMSRequest:SendSMSRequest) -> SendSMSResult:SendMessageResponse"),
      QStringLiteral("SendTCNOSMS(SendTCNoSMSRequest:SendTCNoSMSRequest) -> SendTCNOSMSResult:SendMessageResponse"),
      QStringLiteral("SendWapPush(SendWappushRequest:SendWappushRequest) -> SendWapPushResult:SendMessageResponse"),
      QStringLiteral("SendMMS(SendMMSRequest:SendMMSRequest) -> SendMMSResult:SendMMSResponse"),
      QStringLiteral("SendTAXNOSMS(SendTaxNoSMSRequest:SendTaxNoSMSRequest) -> SendTAXNOSMSResult:SendMessageResponse"),
      QStringLiteral("GetInboxMessages(InboxRequest:InboxRequest) -> GetInboxMessagesResult:InboxResponse"),
      QStringLiteral("CreateSendGroup(CreateGroupRequest:CreateGroupRequest) -> CreateSendGroupResult:CreateGroupResponse"),
      QStringLiteral("SendFileSMS(FileSMSRequest:FileSMSRequest,File:base64Binary) -> SendFileSMSResult:FileSMSResponse"),
      QStringLiteral("SendTCNOSearchGSM(TckGsmSearchRequest:TckGsmSearchRequest) -> SendTCNOSearchGSMResult:SendMessageResponse"),
      QStringLiteral("SendTCNOConfirmGSM(TckGsmConfirmRequest:TckGsmConfirmRequest) -> SendTCNOConfirmGSMResult:SendMessageResponse"),
      QStringLiteral("CancelMessages(CancelMessagesRequest:CancelMessagesRequest) -> CancelMessagesResult:CancelMessagesResponse"),
    }));
    // Enumeration-typed fields are required ('!'). InboxResponse's Error is the only unqualified
    // field ('~'), and CancelID holds text content rather than child elements.
    EXPECT_EQ(typesOf(s), (QStringList{
      QStringLiteral("GSM{Value:string}"),
      QStringLiteral("Content{Value:string}"),
      QStringLiteral("TCNO{Value:string}"),
      QStringLiteral("TAXNO{Value:string}"),
      QStringLiteral("Session{AccountNumber:string,UserName:string,Password:string}"),
      QStringLiteral("MessageList{GSMList:ArrayOfGSM[GSM],ContentList:ArrayOfContent[Content]}"),
      QStringLiteral("SendSMSRequest{SessionID:string,Operator:Operators!,GroupID:string,Orginator:string,ShortNumber:string,Isunicode:Unicode!,SendDate:string,DeleteDate:string,MessageList:MessageList}"),
      QStringLiteral("Result{MessageID:string,Status:string}"),
      QStringLiteral("SendMessageResponse{Results:ArrayOfResult[Result],Error:string}"),
      QStringLiteral("CancelID{#text:string}"),
      QStringLiteral("TCMessageList{TCNOList:ArrayOfTCNO[TCNO],ContentList:ArrayOfContent[Content]}"),
      QStringLiteral("SendTCNoSMSRequest{SessionID:string,Operator:Operators!,GroupID:string,Orginator:string,ShortNumber:string,Isunicode:Unicode!,SendDate:string,DeleteDate:string,TCMessageList:TCMessageList}"),
      QStringLiteral("TAXMessageList{TAXNOList:ArrayOfTAXNO[TAXNO],ContentList:ArrayOfContent[Content]}"),
      QStringLiteral("SendTaxNoSMSRequest{SessionID:string,Operator:Operators!,GroupID:string,Orginator:string,ShortNumber:string,Isunicode:Unicode!,SendDate:string,DeleteDate:string,TaxMessageList:TAXMessageList}"),
      QStringLiteral("WPContent{URL:string,Indicator:string}"),
      QStringLiteral("WPList{GSMList:ArrayOfGSM[GSM],WPContentList:ArrayOfWPContent[WPContent]}"),
      QStringLiteral("SendWappushRequest{SessionID:string,Operator:Operators!,GroupID:string,Orginator:string,ShortNumber:string,SendDate:string,DeleteDate:string,WPList:WPList}"),
      QStringLiteral("MMSContent{MMSFile:base64Binary,FileName:string,Subject:string,Message:string,Smil:string}"),
      QStringLiteral("SendMMSRequest{SessionID:string,Operator:Operators!,GroupID:string,Orginator:string,ShortNumber:string,SendDate:string,DeleteDate:string,GSMList:ArrayOfGSM[GSM],FileID:string,MMSContent:MMSContent}"),
      QStringLiteral("SendMMSResponse{MMSFileID:string,Results:ArrayOfResult[Result],Error:string}"),
      QStringLiteral("InboxRequest{LastDate:string,FirstDate:string,State:MessageState!,Operator:Operators!,Prefix:string,ShortNumber:string,SessionID:string}"),
      QStringLiteral("InboxMessage{MessageID:string,Sender:string,SourceNumber:string,Message:string,SendDate:string,State:string,Operator:string}"),
      QStringLiteral("InboxResponse{Error:string~,InboxMessageList:ArrayOfInboxMessage[InboxMessage]}"),
      QStringLiteral("CreateGroupRequest{SessionID:string,GroupName:string}"),
      QStringLiteral("CreateGroupResponse{Result:string,GroupID:string}"),
      QStringLiteral("FileSMSRequest{SessionID:string,Operator:Operators!,Orginator:string,ShortNumber:string,Isunicode:Unicode!,SendDate:string,DeleteDate:string,Message:string,ControlType:FileControl!,FileName:string}"),
      QStringLiteral("FileSMSResponse{Result:string,GroupID:string,FileID:string}"),
      QStringLiteral("TckGsmSearchRequest{SessionID:string,Operator:Operators!,Orginator:string,ShortNumber:string,TCNoList:ArrayOfTCNO[TCNO]}"),
      QStringLiteral("TckGsmConfirmRequest{SessionID:string,Operator:Operators!,Orginator:string,ShortNumber:string,TCNoList:ArrayOfTCNO[TCNO],GSMList:ArrayOfGSM[GSM]}"),
      QStringLiteral("CancelMessagesRequest{CancelIDs:ArrayOfCancelID[CancelID],SessionID:string}"),
      QStringLiteral("CanceledMessage{Status:string,MessageID:string}"),
      QStringLiteral("CancelMessagesResponse{CanceledMessage:ArrayOfCanceledMessage[CanceledMessage],Error:string}"),
    }));
    // "Name_" and "Read_" are the C++ names of the wire values Name and Read.
    EXPECT_EQ(enumsOf(s), (QStringList{
      QStringLiteral("Operators{Turkcell,Avea,Vodafone}"),
      QStringLiteral("Unicode{Yes,No}"),
      QStringLiteral("FileControl{UnControl,Size,Name_=Name,Size_Name}"),
      QStringLiteral("MessageState{Read_=Read,Unread}"),
    }));
  }
  {
    SCOPED_TRACE("ReportServices");
    const SoapServiceInfo s = soap::reportServicesInfo();
    // The report service's first operation, and so its action, is GetMessageStatus.
    EXPECT_EQ(bindingOf(s), "ReportServicesSoap 1.1 wrapped /ReportServices.asmx ?WSDL 60000 GetMessageStatus");
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("GetMessageStatus(MessageStatusRequest:MessageStatusRequest) -> GetMessageStatusResult:MessageStatusResponse"),
      QStringLiteral("GetFileStatus(FileStatusRequest:FileStatusRequest) -> GetFileStatusResult:FileStatusResponse"),
    }));
    // MessageID is a text-content element, like CancelID above. The int fields of
    // FileStatusResponse are required.
    EXPECT_EQ(typesOf(s), (QStringList{
      QStringLiteral("MessageID{#text:string}"),
      QStringLiteral("MessageStatusRequest{SessionID:string,MessageIDs:ArrayOfMessageID[MessageID]}"),
      QStringLiteral("MessageStatus{MessageID:string,PhoneNumber:string,Status:string,ErrorCode:string,DeliveredDate:string}"),
      QStringLiteral("MessageStatusResponse{Error:string,MessageStatusList:ArrayOfMessageStatus[MessageStatus]}"),
      QStringLiteral("FileStatusRequest{SessionID:string,GroupID:string,FileID:string}"),
      QStringLiteral("FileStatusResponse{Error:string,GroupID:string,FileID:string,FileName:string,FileStatus:string,Total:int!,Success:int!,Incorrect:int!}"),
    }));
    // The report service has no enumerations.
    EXPECT_EQ(enumsOf(s), QStringList());
  }
  {
    SCOPED_TRACE("Service1");
    const SoapServiceInfo s = soap::service1Info();
    // The WSDL query is lower-case here, while the report service uses upper case.
    EXPECT_EQ(bindingOf(s), "Service1Soap 1.1 wrapped /service1.asmx ?wsdl 60000 reportSmsSummary");
    // sendSMSbyInteractive is the only operation listed with no result. The array results name
    // their item elements, for example "[Sms]".
    EXPECT_EQ(operationsOf(s), (QStringList{
      QStringLiteral("reportSmsSummary(username:string,password:string,startdate:string,enddate:string) -> reportSmsSummaryResult:reportSmsSummaryResult"),
      QStringLiteral("getSmsDetailFromIDList(username:string,password:string,msgid:string) -> getSmsDetailFromIDListResult:ArrayOfSms[Sms]"),
      QStringLiteral("getSmsDetailFromIDListbyStatus(username:string,password:string,msgid:string,BekleyenleriGetir:int) -> getSmsDetailFromIDListbyStatusResult:ArrayOfSms[Sms]"),
      QStringLiteral("reportSmsSummaryList(username:string,password:string,startdate:string,enddate:string) -> reportSmsSummaryListResult:ArrayOfSmsPaket[SmsPaket]"),
      QStringLiteral("getSmsOriginatorListbyList(username:string,password:string) -> getSmsOriginatorListbyListResult:ArrayOfString[string]"),
      QStringLiteral("getSmsDetailFromID(username:string,password:string,msgid:string) -> getSmsDetailFromIDResult:string"),
      QStringLiteral("getSmsOriginatorList(username:string,password:string) -> getSmsOriginatorListResult:string"),
      QStringLiteral("getSMSCredit(username:string,password:string) -> getSMSCreditResult:string"),
      QStringLiteral("getTTKontor(username:string,password:string) -> getTTKontorResult:TTQuota"),
      QStringLiteral("getBalckList(username:string,password:string,date:string) -> getBalckListResult:BlackListResult"),
      QStringLiteral("sendSingleSMS(username:string,password:string,numbers:string,message:string,origin:string,sd:string,ed:string) -> sendSingleSMSResult:string"),
      QStringLiteral("sendSingleSMSEndDate(username:string,password:string,numbers:string,message:string,origin:string,sd:string,ed:string) -> sendSingleSMSEndDateResult:string"),
      QStringLiteral("sendSingleSMSXML(username:string,password:string,XML:string) -> sendSingleSMSXMLResult:string"),
      QStringLiteral("sendNtoNSMS(username:string,password:string,xmData:string,origin:string,sd:string,ed:string) -> sendNtoNSMSResult:string"),
      QStringLiteral("DLL_ALICI_EKLE(username:string,password:string,xmData:string,_mesajXML:string,_MsgTime:string,_startDateXML:string,origin:string,msgcount:int,SPCallNumber:int) -> DLL_ALICI_EKLEResult:string"),
      QStringLiteral("sendSMSbyInteractive(ACODE:string,UCODE:string,Message:string,senderGSM:string)"),
      QStringLiteral("sendSingleSMSobj(username:string,password:string,numbers:string,message:string,origin:string,sd:string,ed:string) -> sendSingleSMSobjResult:SmsSonuc"),
      QStringLiteral("sendNtoNSMSobjobjeski(username:string,password:string,xmData:string,origin:string,sd:string,ed:string) -> sendNtoNSMSobjobjeskiResult:SmsSonuc"),
      QStringLiteral("sendNtoNSMSobj(username:string,password:string,xmData:string,origin:string,sd:string,ed:string) -> sendNtoNSMSobjResult:SmsSonuc"),
      QStringLiteral("GetUserInfo(username:string,password:string) -> GetUserInfoResult:Kisi"),
      QStringLiteral("GetSubUserList(username:string,password:string) -> GetSubUserListResult:ArrayOfKisiAlt[KisiAlt]"),
      QStringLiteral("getGroupList(username:string,password:string) -> getGroupListResult:ArrayOfGroup[Group]"),
      QStringLiteral("SendGroupMessage(username:string,password:string,Message:string,xml:string,SendDate:string,EndDate:string,Origin:string) -> SendGroupMessageResult:string"),
      QStringLiteral("getCreditMobile(username:string,password:string) -> getCreditMobileResult:string"),
    }));
    // Wire names with non-ASCII letters are kept as they are. reportSmsSummaryResult holds a
    // single raw-XML field ('^').
    EXPECT_EQ(typesOf(s), (QStringList{
      QStringLiteral("Sms{ServisHata:int!,Id:string,PaketId:string,GonderimTarih:string,UlasimTarih:string,Origin:string,Alici:string,MesajUzunluğu:int!,GonderimDurum:int!,GonderimDurumAciklama:string,Icerik:string}"),
      QStringLiteral("SmsPaket{ServisHata:int!,PaketId:string,Icerik:string,Origin:string,MesajUzunluğu:int!,MesajAdeti:int!,GonderimTarih:string,İletilen:int!,Bekleyen:int!,Hatali:int!,ZamanAsimi:int!}"),
      QStringLiteral("BlackListResult{ServisHata:string,UserList:ArrayOfUser[User]}"),
      QStringLiteral("User{GSM:string,Date:string}"),
      QStringLiteral("TTQuota{ServisHata:string,Amount:int!,ExtID:int!,ExpireTime:string,InitialAmount:int!}"),
      QStringLiteral("SmsSonuc{Sonuc:string,Kontor:string}"),
      QStringLiteral("Kisi{ServisHata:int!,Unvan:string,Kontor:string,SMSTip:string,OriginList:ArrayOfOriginn[Originn],url:string}"),
      QStringLiteral("Originn{OriginName:string,ID:int!}"),
      QStringLiteral("KisiAlt{ServisHata:int!,KullaniciAdi:string,Unvan:string}"),
      QStringLiteral("Group{Name:string,ID:int!,Adet:int!}"),
      QStringLiteral("reportSmsSummaryResult{schema:xml^}"),
    }));
    // The last service has no enumerations either.
    EXPECT_EQ(enumsOf(s), QStringList());
  }
}
