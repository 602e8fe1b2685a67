/*
 * Describes the TTMesaj Service1 endpoint to the generic SOAP layer and implements each
 * Service1Soap method as a single proxy call. service1Info lists each operation with its parameter
 * names and result shape, along with the message types replies may contain. Each method sends its
 * arguments in the order of the parameters declared for it there. It then picks the call that fits
 * the declared result: callText for "string", callObject for one message, callArray or callStrings
 * for an ArrayOf result, and callVoid when the result name is empty. GetService1Soap asks for the
 * interface by the same service name set in service1Info.
 */
#include "gateways/ttmesaj/ttmesaj.h"

#include "gateways/soap/SoapDeclare.h"

using namespace soap::declare;
using namespace ttmesaj;

namespace {
// Prepends the username and password that every operation except sendSMSbyInteractive starts with.
// up() gives just those two; up({p("msgid")}) gives username, password and msgid.
std::vector<soap::ParamInfo> up(std::vector<soap::ParamInfo> more = {}) {
  std::vector<soap::ParamInfo> out{p("username"), p("password")};
  out.insert(out.end(), more.begin(), more.end());
  return out;
}
// The seven parameters shared by sendSingleSMS, sendSingleSMSEndDate and sendSingleSMSobj.
std::vector<soap::ParamInfo> singleSms() {
  return up({p("numbers"), p("message"), p("origin"), p("sd"), p("ed")});
}
// The six parameters shared by sendNtoNSMS, sendNtoNSMSobjobjeski and sendNtoNSMSobj.
std::vector<soap::ParamInfo> nToN() {
  return up({p("xmData"), p("origin"), p("sd"), p("ed")});
}
}  // namespace

SoapServiceInfo soap::service1Info() {
  SoapServiceInfo s;
  s.name = QStringLiteral("Service1");
  s.port = QStringLiteral("Service1Soap");
  s.namespaceUri = QStringLiteral("http://tempuri.org/");
  // Derived from namespaceUri, so it has to be computed after that field is assigned.
  s.actionTemplate = actionTemplateFor(s.namespaceUri);
  s.version = Version::Soap11;
  s.defaultEndpoint = QStringLiteral("http://ws.ttmesaj.invalid/service1.asmx");
  // The WSDL address is the endpoint with "?wsdl" appended, so changing the endpoint moves both.
  s.defaultWsdl = s.defaultEndpoint + QStringLiteral("?wsdl");
  // Each entry is wrapped(operation, parameters, result element), with an item element added for
  // ArrayOf results. Parameters given "int" as a second argument match the int arguments of the
  // methods below. sendSMSbyInteractive is the only entry built without up(), and the only one
  // with an empty result name.
  s.operations = {
      wrapped("reportSmsSummary", up({p("startdate"), p("enddate")}), "reportSmsSummaryResult"),
      wrapped("getSmsDetailFromIDList", up({p("msgid")}), "ArrayOfSms", "Sms"),
      wrapped("getSmsDetailFromIDListbyStatus", up({p("msgid"), p("BekleyenleriGetir", "int")}),
              "ArrayOfSms", "Sms"),
      wrapped("reportSmsSummaryList", up({p("startdate"), p("enddate")}), "ArrayOfSmsPaket",
              "SmsPaket"),
      wrapped("getSmsOriginatorListbyList", up(), "ArrayOfString", "string"),
      wrapped("getSmsDetailFromID", up({p("msgid")}), "string"),
      wrapped("getSmsOriginatorList", up(), "string"),
      wrapped("getSMSCredit", up(), "string"),
      wrapped("getTTKontor", up(), "TTQuota"),
      wrapped("getBalckList", up({p("date")}), "BlackListResult"),
      wrapped("sendSingleSMS", singleSms(), "string"),
      wrapped("sendSingleSMSEndDate", singleSms(), "string"),
      wrapped("sendSingleSMSXML", up({p("XML")}), "string"),
      wrapped("sendNtoNSMS", nToN(), "string"),
      wrapped("DLL_ALICI_EKLE",
              up({p("xmData"), p("_mesajXML"), p("_MsgTime"), p("_startDateXML"), p("origin"),
                  p("msgcount", "int"), p("SPCallNumber", "int")}),
              "string"),
      wrapped("sendSMSbyInteractive", {p("ACODE"), p("UCODE"), p("Message"), p("senderGSM")},
              ""),
      wrapped("sendSingleSMSobj", singleSms(), "SmsSonuc"),
      wrapped("sendNtoNSMSobjobjeski", nToN(), "SmsSonuc"),
      wrapped("sendNtoNSMSobj", nToN(), "SmsSonuc"),
      wrapped("GetUserInfo", up(), "Kisi"),
      wrapped("GetSubUserList", up(), "ArrayOfKisiAlt", "KisiAlt"),
      wrapped("getGroupList", up(), "ArrayOfGroup", "Group"),
      wrapped("SendGroupMessage",
              up({p("Message"), p("xml"), p("SendDate"), p("EndDate"), p("Origin")}), "string"),
      wrapped("getCreditMobile", up(), "string"),
  };
  // All eleven message classes of ttmesaj.h are listed, including User and Originn, which occur
  // only as items inside BlackListResult and Kisi.
  s.messageTypes = {type<Sms>(),     type<SmsPaket>(), type<BlackListResult>(),
                    type<User>(),    type<TTQuota>(),  type<SmsSonuc>(),
                    type<Kisi>(),    type<Originn>(),  type<KisiAlt>(),
                    type<Group>(),   type<reportSmsSummaryResult>()};
  return s;
}

// Stringizes the token, so each method sends its own C++ name as the operation name; renaming a
// method changes the operation it calls.
#define OP(name) QStringLiteral(#name)

// The result type has a single SoapRawXml field, so this reply is exposed as raw schema XML rather
// than typed values.
std::unique_ptr<reportSmsSummaryResult> Service1Soap::reportSmsSummary(const QString& username,
                                                                       const QString& password,
                                                                       const QString& startdate,
                                                                       const QString& enddate) {
  return proxy().callObject<reportSmsSummaryResult>(OP(reportSmsSummary),
                                                    {username, password, startdate, enddate});
}

// Returns one owned Sms for each item of the declared ArrayOfSms result.
SoapList<Sms> Service1Soap::getSmsDetailFromIDList(const QString& username,
                                                   const QString& password,
                                                   const QString& msgid) {
  return proxy().callArray<Sms>(OP(getSmsDetailFromIDList), {username, password, msgid});
}

// BekleyenleriGetir is the only int among the four arguments and is declared "int" in service1Info
// to match.
SoapList<Sms> Service1Soap::getSmsDetailFromIDListbyStatus(const QString& username,
                                                           const QString& password,
                                                           const QString& msgid,
                                                           int BekleyenleriGetir) {
  return proxy().callArray<Sms>(OP(getSmsDetailFromIDListbyStatus),
                                {username, password, msgid, BekleyenleriGetir});
}

// Same four parameters as reportSmsSummary, but the result is read as an array of SmsPaket instead
// of raw XML.
SoapList<SmsPaket> Service1Soap::reportSmsSummaryList(const QString& username,
                                                      const QString& password,
                                                      const QString& startdate,
                                                      const QString& enddate) {
  return proxy().callArray<SmsPaket>(OP(reportSmsSummaryList),
                                     {username, password, startdate, enddate});
}

// The result is ArrayOfString, so callStrings is used; getSmsOriginatorList is the same request
// with a single string result.
QStringList Service1Soap::getSmsOriginatorListbyList(const QString& username,
                                                     const QString& password) {
  return proxy().callStrings(OP(getSmsOriginatorListbyList), {username, password});
}

// TTTMesajGateway::TTMesajSMSDurum returns this text unchanged.
QString Service1Soap::getSmsDetailFromID(const QString& username, const QString& password,
                                         const QString& msgid) {
  return proxy().callText(OP(getSmsDetailFromID), {username, password, msgid});
}

QString Service1Soap::getSmsOriginatorList(const QString& username, const QString& password) {
  return proxy().callText(OP(getSmsOriginatorList), {username, password});
}

QString Service1Soap::getSMSCredit(const QString& username, const QString& password) {
  return proxy().callText(OP(getSMSCredit), {username, password});
}

// Unlike in Sms, ServisHata is a string field here, while the three counts are required integers.
std::unique_ptr<TTQuota> Service1Soap::getTTKontor(const QString& username,
                                                   const QString& password) {
  return proxy().callObject<TTQuota>(OP(getTTKontor), {username, password});
}

// The date is the only argument after the credentials; the result carries User items under
// UserList.
std::unique_ptr<BlackListResult> Service1Soap::getBalckList(const QString& username,
                                                            const QString& password,
                                                            const QString& date) {
  return proxy().callObject<BlackListResult>(OP(getBalckList), {username, password, date});
}

// TTTMesajGateway::TTMesajSendSMS calls this with sd and ed both "0". message_ is sent in the
// position of the "message" parameter of singleSms().
QString Service1Soap::sendSingleSMS(const QString& username, const QString& password,
                                    const QString& numbers, const QString& message_,
                                    const QString& origin, const QString& sd,
                                    const QString& ed) {
  return proxy().callText(OP(sendSingleSMS),
                          {username, password, numbers, message_, origin, sd, ed});
}

// Same parameters and argument order as sendSingleSMS; only the operation name differs.
QString Service1Soap::sendSingleSMSEndDate(const QString& username, const QString& password,
                                           const QString& numbers, const QString& message_,
                                           const QString& origin, const QString& sd,
                                           const QString& ed) {
  return proxy().callText(OP(sendSingleSMSEndDate),
                          {username, password, numbers, message_, origin, sd, ed});
}

QString Service1Soap::sendSingleSMSXML(const QString& username, const QString& password,
                                       const QString& XML) {
  return proxy().callText(OP(sendSingleSMSXML), {username, password, XML});
}

// Six arguments in nToN() order.
QString Service1Soap::sendNtoNSMS(const QString& username, const QString& password,
                                  const QString& xmData, const QString& origin,
                                  const QString& sd, const QString& ed) {
  return proxy().callText(OP(sendNtoNSMS), {username, password, xmData, origin, sd, ed});
}

// Nine arguments; the two ints come last, matching the "int" entries msgcount and SPCallNumber in
// service1Info.
QString Service1Soap::DLL_ALICI_EKLE(const QString& username, const QString& password,
                                     const QString& xmData, const QString& _mesajXML,
                                     const QString& _MsgTime, const QString& _startDateXML,
                                     const QString& origin, int msgcount, int SPCallNumber) {
  return proxy().callText(OP(DLL_ALICI_EKLE), {username, password, xmData, _mesajXML, _MsgTime,
                                               _startDateXML, origin, msgcount, SPCallNumber});
}

// Sends no credentials, and its entry declares no result, so callVoid is used and nothing is
// returned.
void Service1Soap::sendSMSbyInteractive(const QString& ACODE, const QString& UCODE,
                                        const QString& Message_, const QString& senderGSM) {
  proxy().callVoid(OP(sendSMSbyInteractive), {ACODE, UCODE, Message_, senderGSM});
}

// Same request as sendSingleSMS, but the reply is read as one SmsSonuc instead of plain text.
std::unique_ptr<SmsSonuc> Service1Soap::sendSingleSMSobj(const QString& username,
                                                         const QString& password,
                                                         const QString& numbers,
                                                         const QString& message_,
                                                         const QString& origin,
                                                         const QString& sd, const QString& ed) {
  return proxy().callObject<SmsSonuc>(OP(sendSingleSMSobj),
                                      {username, password, numbers, message_, origin, sd, ed});
}

// Same nToN() arguments and SmsSonuc result as sendNtoNSMSobj; only the operation name differs.
std::unique_ptr<SmsSonuc> Service1Soap::sendNtoNSMSobjobjeski(const QString& username,
                                                              const QString& password,
                                                              const QString& xmData,
                                                              const QString& origin,
                                                              const QString& sd,
                                                              const QString& ed) {
  return proxy().callObject<SmsSonuc>(OP(sendNtoNSMSobjobjeski),
                                      {username, password, xmData, origin, sd, ed});
}

std::unique_ptr<SmsSonuc> Service1Soap::sendNtoNSMSobj(const QString& username,
                                                       const QString& password,
                                                       const QString& xmData,
                                                       const QString& origin, const QString& sd,
                                                       const QString& ed) {
  return proxy().callObject<SmsSonuc>(OP(sendNtoNSMSobj),
                                      {username, password, xmData, origin, sd, ed});
}

// The Kisi reply also carries OriginList, an array of Originn items, each with a required integer
// ID.
std::unique_ptr<Kisi> Service1Soap::GetUserInfo(const QString& username,
                                                const QString& password) {
  return proxy().callObject<Kisi>(OP(GetUserInfo), {username, password});
}

SoapList<KisiAlt> Service1Soap::GetSubUserList(const QString& username,
                                               const QString& password) {
  return proxy().callArray<KisiAlt>(OP(GetSubUserList), {username, password});
}

// Each Group item has required ID and Adet integers.
SoapList<Group> Service1Soap::getGroupList(const QString& username, const QString& password) {
  return proxy().callArray<Group>(OP(getGroupList), {username, password});
}

// Message_ fills the "Message" position among the seven arguments declared for SendGroupMessage.
QString Service1Soap::SendGroupMessage(const QString& username, const QString& password,
                                       const QString& Message_, const QString& xml,
                                       const QString& SendDate, const QString& EndDate,
                                       const QString& Origin) {
  return proxy().callText(OP(SendGroupMessage),
                          {username, password, Message_, xml, SendDate, EndDate, Origin});
}

QString Service1Soap::getCreditMobile(const QString& username, const QString& password) {
  return proxy().callText(OP(getCreditMobile), {username, password});
}

// The name "Service1" here is the same as s.name in service1Info. useWSDL, address and proxy are
// passed through as received.
std::unique_ptr<Service1Soap> GetService1Soap(bool useWSDL, const QString& address,
                                              SoapProxy* proxy) {
  return soap::makeInterface<Service1Soap>(QStringLiteral("Service1"), useWSDL, address, proxy);
}
