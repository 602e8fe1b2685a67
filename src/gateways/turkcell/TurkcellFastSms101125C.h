/*
 * Declares the request and response messages of the SMS web service and the client interface that
 * exchanges them. Each message class derives from SoapMessage under its element name, and each
 * SoapString member registers with its owner through this as it is constructed, which happens in
 * declaration order. Two macros stamp out the layouts shared by several send operations; the
 * response macro names its result field after the operation, so SendSmsTR gets SendSmsTRResult.
 * The interface turns each request into its response type through the proxy, and the factory
 * function builds it.
 */
#pragma once
#include <QString>
#include <memory>

#include "gateways/soap/SoapService.h"

// Turkcell Fast SMS web service (service TurkcellFastSms101125C, port
// TurkcellFastSms101125CSoap12): SOAP 1.2, document literal. Every element is an optional
// string, written only once its setter was called.

namespace turkcell {

// The one send request without a MsgIdList field; its response carries only the result text.
class SendSmsSimple final : public SoapMessage {
 public:
  SendSmsSimple() : SoapMessage(u"SendSmsSimple") {}
  SoapString UserName{this, u"UserName"};
  SoapString Password{this, u"Password"};
  SoapString Sender{this, u"Sender"};
  SoapString Phone{this, u"Phone"};
  SoapString MessageContent{this, u"MessageContent"};
  SoapString MsgSpecialId{this, u"MsgSpecialId"};
};

class SendSmsSimpleResponse final : public SoapMessage {
 public:
  SendSmsSimpleResponse() : SoapMessage(u"SendSmsSimpleResponse") {}
  SoapString SendSmsSimpleResult{this, u"SendSmsSimpleResult"};
};

// The request layout shared by SendSms, SendSmsTCKNo and SendSmsTR.
#define ULAKHAN_TURKCELL_SEND_REQUEST(Name)                  \
  class Name final : public SoapMessage {                    \
   public:                                                   \
    Name() : SoapMessage(u"" #Name) {}                       \
    SoapString UserName{this, u"UserName"};                  \
    SoapString Password{this, u"Password"};                  \
    SoapString Sender{this, u"Sender"};                      \
    SoapString Phone{this, u"Phone"};                        \
    SoapString MessageContent{this, u"MessageContent"};      \
    SoapString MsgSpecialId{this, u"MsgSpecialId"};          \
    SoapString MsgIdList{this, u"MsgIdList"};                \
  };
// Unlike the request macro, this one also serves SendSmsWithScrMsIsdn, whose request is written
// out by hand because it puts srcMSISDN before the shared fields.
#define ULAKHAN_TURKCELL_SEND_RESPONSE(Name)                 \
  class Name##Response final : public SoapMessage {          \
   public:                                                   \
    Name##Response() : SoapMessage(u"" #Name "Response") {}  \
    SoapString Name##Result{this, u"" #Name "Result"};       \
    SoapString MsgIdList{this, u"MsgIdList"};                \
  };

// Each use defines a class inside namespace turkcell; the #undef lines below keep both macros out
// of every file that includes this header.
ULAKHAN_TURKCELL_SEND_REQUEST(SendSms)
ULAKHAN_TURKCELL_SEND_RESPONSE(SendSms)
ULAKHAN_TURKCELL_SEND_REQUEST(SendSmsTCKNo)
ULAKHAN_TURKCELL_SEND_RESPONSE(SendSmsTCKNo)
ULAKHAN_TURKCELL_SEND_REQUEST(SendSmsTR)
ULAKHAN_TURKCELL_SEND_RESPONSE(SendSmsTR)
ULAKHAN_TURKCELL_SEND_RESPONSE(SendSmsWithScrMsIsdn)

class SendSmsWithScrMsIsdn final : public SoapMessage {
 public:
  SendSmsWithScrMsIsdn() : SoapMessage(u"SendSmsWithScrMsIsdn") {}
  SoapString srcMSISDN{this, u"srcMSISDN"};
  SoapString UserName{this, u"UserName"};
  SoapString Password{this, u"Password"};
  SoapString Sender{this, u"Sender"};
  SoapString Phone{this, u"Phone"};
  SoapString MessageContent{this, u"MessageContent"};
  SoapString MsgSpecialId{this, u"MsgSpecialId"};
  SoapString MsgIdList{this, u"MsgIdList"};
};

// The report request: credentials and sender plus MsgIdList, the id a send's response returned.
class GetSmsReport final : public SoapMessage {
 public:
  GetSmsReport() : SoapMessage(u"GetSmsReport") {}
  SoapString UserName{this, u"UserName"};
  SoapString Password{this, u"Password"};
  SoapString Sender{this, u"Sender"};
  SoapString MsgIdList{this, u"MsgIdList"};
};

class GetSmsReportResponse final : public SoapMessage {
 public:
  GetSmsReportResponse() : SoapMessage(u"GetSmsReportResponse") {}
  SoapString GetSmsReportResult{this, u"GetSmsReportResult"};
  SoapString TurkcellMsgIdReportList{this, u"TurkcellMsgIdReportList"};
};

#undef ULAKHAN_TURKCELL_SEND_REQUEST
#undef ULAKHAN_TURKCELL_SEND_RESPONSE

}  // namespace turkcell

// Each operation takes its request object and returns the whole response object (owned by the
// caller). A reply without the response element is an ESoapReply.
class TurkcellFastSms101125CSoap final : public SoapInterface {
 public:
  // Both proxy arguments go unchanged to SoapInterface.
  TurkcellFastSms101125CSoap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  // Each method carries the same name as the operation string it sends.
  std::unique_ptr<turkcell::SendSmsSimpleResponse> SendSmsSimple(
      const turkcell::SendSmsSimple& parameters);
  std::unique_ptr<turkcell::SendSmsResponse> SendSms(const turkcell::SendSms& parameters);
  std::unique_ptr<turkcell::SendSmsWithScrMsIsdnResponse> SendSmsWithScrMsIsdn(
      const turkcell::SendSmsWithScrMsIsdn& parameters);
  std::unique_ptr<turkcell::SendSmsTCKNoResponse> SendSmsTCKNo(
      const turkcell::SendSmsTCKNo& parameters);
  std::unique_ptr<turkcell::SendSmsTRResponse> SendSmsTR(const turkcell::SendSmsTR& parameters);
  std::unique_ptr<turkcell::GetSmsReportResponse> GetSmsReport(
      const turkcell::GetSmsReport& parameters);
};

// useWSDL true is refused (ESoapProxy). An address, when given, is used as the endpoint
// exactly (query included). Time-out 120000 ms.
std::unique_ptr<TurkcellFastSms101125CSoap> GetTurkcellFastSms101125CSoap(
    bool useWSDL = false, const QString& address = QString(), SoapProxy* proxy = nullptr);

namespace soap {
// The description the SOAP layer reads, defined with the operations and message types listed
// above.
SoapServiceInfo turkcellInfo();
}
