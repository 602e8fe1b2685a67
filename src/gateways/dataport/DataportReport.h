/*
 * Declares the report service's message classes and its interface class. Each message class
 * derives from SoapMessage, gives its element name to the base, and binds each field member to
 * itself through this, together with the field's element name. MessageStatusRequest carries a
 * session id and a list of message identifiers, and FileStatusRequest names a group and a file. A
 * caller fills a request, passes it to a ReportServicesSoap method and receives the response as an
 * owned object.
 */
#pragma once
#include <QString>
#include <memory>

#include "gateways/soap/SoapService.h"

// Dataport report service (service ReportServices, port ReportServicesSoap, SOAP 1.1).

namespace soap {
// Both Dataport services share one host and one namespace.
inline constexpr const char* kDataportHost = "http://api.dataport.invalid";
// Unlike kDataportHost, the namespace ends in a slash, so the two constants are not
// interchangeable.
inline constexpr const char* kDataportNamespace = "http://api.dataport.invalid/";
}  // namespace soap

namespace dataport {

// The identifier is the element's own text.
class MessageID final : public SoapMessage {
 public:
  MessageID() : SoapMessage(u"MessageID") {}
  SoapText Value{this};
};

class MessageStatusRequest final : public SoapMessage {
 public:
  MessageStatusRequest() : SoapMessage(u"MessageStatusRequest") {}
  SoapString SessionID{this, u"SessionID"};
  // The array's element is MessageIDs and each of its items is a MessageID element;
  // DataPortSMSDurum appends exactly one of them.
  SoapArray<dataport::MessageID> MessageIDs{this, u"MessageIDs", u"MessageID"};
};

class MessageStatus final : public SoapMessage {
 public:
  MessageStatus() : SoapMessage(u"MessageStatus") {}
  SoapString MessageID{this, u"MessageID"};
  SoapString PhoneNumber{this, u"PhoneNumber"};
  SoapString Status{this, u"Status"};
  SoapString ErrorCode{this, u"ErrorCode"};
  SoapString DeliveredDate{this, u"DeliveredDate"};
};

class MessageStatusResponse final : public SoapMessage {
 public:
  MessageStatusResponse() : SoapMessage(u"MessageStatusResponse") {}
  SoapString Error{this, u"Error"};
  SoapArray<dataport::MessageStatus> MessageStatusList{this, u"MessageStatusList",
                                                       u"MessageStatus"};
};

class FileStatusRequest final : public SoapMessage {
 public:
  FileStatusRequest() : SoapMessage(u"FileStatusRequest") {}
  SoapString SessionID{this, u"SessionID"};
  SoapString GroupID{this, u"GroupID"};
  SoapString FileID{this, u"FileID"};
};

class FileStatusResponse final : public SoapMessage {
 public:
  FileStatusResponse() : SoapMessage(u"FileStatusResponse") {}
  SoapString Error{this, u"Error"};
  SoapString GroupID{this, u"GroupID"};
  SoapString FileID{this, u"FileID"};
  SoapString FileName{this, u"FileName"};
  SoapString FileStatus{this, u"FileStatus"};
  // Total, Success and Incorrect are the only fields in the report messages marked Required; every
  // string field is declared without a kind.
  SoapInt Total{this, u"Total", soap::FieldKind::Required};
  SoapInt Success{this, u"Success", soap::FieldKind::Required};
  SoapInt Incorrect{this, u"Incorrect", soap::FieldKind::Required};
};

}  // namespace dataport

class ReportServicesSoap final : public SoapInterface {
 public:
  // Both a borrowed proxy pointer and an owned proxy are passed on unchanged to SoapInterface.
  ReportServicesSoap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  std::unique_ptr<dataport::MessageStatusResponse> GetMessageStatus(
      const dataport::MessageStatusRequest& MessageStatusRequest);
  std::unique_ptr<dataport::FileStatusResponse> GetFileStatus(
      const dataport::FileStatusRequest& FileStatusRequest);
};

// useWSDL true is refused (ESoapProxy). Time-out: the transport default.
std::unique_ptr<ReportServicesSoap> GetReportServicesSoap(bool useWSDL = false,
                                                          const QString& address = QString(),
                                                          SoapProxy* proxy = nullptr);

namespace soap {
// The service record built in DataportReport.cpp; it uses the name ReportServices, which is the
// same name GetReportServicesSoap passes to makeInterface.
SoapServiceInfo reportServicesInfo();
}
