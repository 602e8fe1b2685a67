/*
 * Declares the TTMesaj reply types and the typed Service1Soap interface that ttmesaj.cpp
 * implements. Each message class passes its own element name to SoapMessage and builds one Soap
 * field per reply element from this and the element's name. Array fields also name their item
 * element. Service1Soap methods return text, one owned message, a SoapList of owned messages or a
 * QStringList, depending on the operation. GetService1Soap creates the interface, and
 * soap::service1Info describes it.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "gateways/soap/SoapService.h"

// TTMesaj web service (service Service1, port Service1Soap, SOAP 1.1, document wrapped).
// Strings are optional, integers required.

namespace ttmesaj {

// One item of an ArrayOfSms reply; ServisHata, MesajUzunlugu and GonderimDurum are its required
// integers.
class Sms final : public SoapMessage {
 public:
  Sms() : SoapMessage(u"Sms") {}
  SoapInt ServisHata{this, u"ServisHata", soap::FieldKind::Required};
  SoapString Id{this, u"Id"};
  SoapString PaketId{this, u"PaketId"};
  SoapString GonderimTarih{this, u"GonderimTarih"};
  SoapString UlasimTarih{this, u"UlasimTarih"};
  SoapString Origin{this, u"Origin"};
  SoapString Alici{this, u"Alici"};
  // The quoted element name keeps the letter ğ while the member name is plain ASCII; the string,
  // not the member, is the element name.
  SoapInt MesajUzunlugu{this, u"MesajUzunluğu", soap::FieldKind::Required};
  SoapInt GonderimDurum{this, u"GonderimDurum", soap::FieldKind::Required};
  SoapString GonderimDurumAciklama{this, u"GonderimDurumAciklama"};
  SoapString Icerik{this, u"Icerik"};
};

// One item of the ArrayOfSmsPaket reply of reportSmsSummaryList; seven of its eleven fields are
// required integers.
class SmsPaket final : public SoapMessage {
 public:
  SmsPaket() : SoapMessage(u"SmsPaket") {}
  SoapInt ServisHata{this, u"ServisHata", soap::FieldKind::Required};
  SoapString PaketId{this, u"PaketId"};
  SoapString Icerik{this, u"Icerik"};
  SoapString Origin{this, u"Origin"};
  SoapInt MesajUzunlugu{this, u"MesajUzunluğu", soap::FieldKind::Required};
  SoapInt MesajAdeti{this, u"MesajAdeti", soap::FieldKind::Required};
  SoapString GonderimTarih{this, u"GonderimTarih"};
  // The element name begins with the dotted capital İ, unlike the ASCII member name.
  SoapInt Iletilen{this, u"İletilen", soap::FieldKind::Required};
  SoapInt Bekleyen{this, u"Bekleyen", soap::FieldKind::Required};
  SoapInt Hatali{this, u"Hatali", soap::FieldKind::Required};
  SoapInt ZamanAsimi{this, u"ZamanAsimi", soap::FieldKind::Required};
};

// Occurs only as an item of BlackListResult::UserList, yet it is still registered among
// service1Info's message types.
class User final : public SoapMessage {
 public:
  User() : SoapMessage(u"User") {}
  SoapString GSM{this, u"GSM"};
  SoapString Date{this, u"Date"};
};

class BlackListResult final : public SoapMessage {
 public:
  BlackListResult() : SoapMessage(u"BlackListResult") {}
  // A string here, not the required integer it is in Sms, so a reply without it is accepted.
  SoapString ServisHata{this, u"ServisHata"};
  // Items are read from User elements inside UserList.
  SoapArray<ttmesaj::User> UserList{this, u"UserList", u"User"};
};

// Returned by getTTKontor; ExpireTime is kept as text next to the three required counts.
class TTQuota final : public SoapMessage {
 public:
  TTQuota() : SoapMessage(u"TTQuota") {}
  SoapString ServisHata{this, u"ServisHata"};
  SoapInt Amount{this, u"Amount", soap::FieldKind::Required};
  SoapInt ExtID{this, u"ExtID", soap::FieldKind::Required};
  SoapString ExpireTime{this, u"ExpireTime"};
  SoapInt InitialAmount{this, u"InitialAmount", soap::FieldKind::Required};
};

// The object form of a send result, returned by sendSingleSMSobj, sendNtoNSMSobj and
// sendNtoNSMSobjobjeski.
class SmsSonuc final : public SoapMessage {
 public:
  SmsSonuc() : SoapMessage(u"SmsSonuc") {}
  SoapString Sonuc{this, u"Sonuc"};
  SoapString Kontor{this, u"Kontor"};
};

// Item type of Kisi::OriginList, spelled Originn as in the element name.
class Originn final : public SoapMessage {
 public:
  Originn() : SoapMessage(u"Originn") {}
  SoapString OriginName{this, u"OriginName"};
  SoapInt ID{this, u"ID", soap::FieldKind::Required};
};

class Kisi final : public SoapMessage {
 public:
  Kisi() : SoapMessage(u"Kisi") {}
  SoapInt ServisHata{this, u"ServisHata", soap::FieldKind::Required};
  SoapString Unvan{this, u"Unvan"};
  SoapString Kontor{this, u"Kontor"};
  SoapString SMSTip{this, u"SMSTip"};
  // Items are the Originn elements inside OriginList.
  SoapArray<ttmesaj::Originn> OriginList{this, u"OriginList", u"Originn"};
  SoapString url{this, u"url"};
};

class KisiAlt final : public SoapMessage {
 public:
  KisiAlt() : SoapMessage(u"KisiAlt") {}
  SoapInt ServisHata{this, u"ServisHata", soap::FieldKind::Required};
  SoapString KullaniciAdi{this, u"KullaniciAdi"};
  SoapString Unvan{this, u"Unvan"};
};

class Group final : public SoapMessage {
 public:
  Group() : SoapMessage(u"Group") {}
  // Named Name_ in C++; the element it maps to is Name.
  SoapString Name_{this, u"Name"};
  SoapInt ID{this, u"ID", soap::FieldKind::Required};
  SoapInt Adet{this, u"Adet", soap::FieldKind::Required};
};

class reportSmsSummaryResult final : public SoapMessage {
 public:
  reportSmsSummaryResult() : SoapMessage(u"reportSmsSummaryResult") {}
  // The whole reportSmsSummary result is held in this one raw XML field instead of typed members.
  SoapRawXml schema{this, u"schema"};
};

}  // namespace ttmesaj

// Each item is owned by its unique_ptr, so a SoapList can be moved but not copied.
template <class T>
using SoapList = std::vector<std::unique_ptr<T>>;

class Service1Soap final : public SoapInterface {
 public:
  // Both proxies go to SoapInterface as received, with owned moved in.
  Service1Soap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  std::unique_ptr<ttmesaj::reportSmsSummaryResult> reportSmsSummary(
      const QString& username, const QString& password, const QString& startdate,
      const QString& enddate);
  SoapList<ttmesaj::Sms> getSmsDetailFromIDList(const QString& username,
                                                const QString& password, const QString& msgid);
  SoapList<ttmesaj::Sms> getSmsDetailFromIDListbyStatus(const QString& username,
                                                        const QString& password,
                                                        const QString& msgid,
                                                        int BekleyenleriGetir);
  SoapList<ttmesaj::SmsPaket> reportSmsSummaryList(const QString& username,
                                                   const QString& password,
                                                   const QString& startdate,
                                                   const QString& enddate);
  // Returns a QStringList rather than a SoapList because the items are plain strings.
  QStringList getSmsOriginatorListbyList(const QString& username, const QString& password);
  QString getSmsDetailFromID(const QString& username, const QString& password,
                             const QString& msgid);
  QString getSmsOriginatorList(const QString& username, const QString& password);
  QString getSMSCredit(const QString& username, const QString& password);
  std::unique_ptr<ttmesaj::TTQuota> getTTKontor(const QString& username,
                                                const QString& password);
  std::unique_ptr<ttmesaj::BlackListResult> getBalckList(const QString& username,
                                                         const QString& password,
                                                         const QString& date);
  // sd and ed are text parameters; TTTMesajGateway passes "0" for both.
  QString sendSingleSMS(const QString& username, const QString& password,
                        const QString& numbers, const QString& message_, const QString& origin,
                        const QString& sd, const QString& ed);
  QString sendSingleSMSEndDate(const QString& username, const QString& password,
                               const QString& numbers, const QString& message_,
                               const QString& origin, const QString& sd, const QString& ed);
  QString sendSingleSMSXML(const QString& username, const QString& password,
                           const QString& XML);
  QString sendNtoNSMS(const QString& username, const QString& password, const QString& xmData,
                      const QString& origin, const QString& sd, const QString& ed);
  // msgcount and SPCallNumber, with BekleyenleriGetir above, are the only int parameters of the
  // interface.
  QString DLL_ALICI_EKLE(const QString& username, const QString& password,
                         const QString& xmData, const QString& _mesajXML,
                         const QString& _MsgTime, const QString& _startDateXML,
                         const QString& origin, int msgcount, int SPCallNumber);
  // The only operation without username and password, and the only one returning nothing.
  void sendSMSbyInteractive(const QString& ACODE, const QString& UCODE,
                            const QString& Message_, const QString& senderGSM);
  std::unique_ptr<ttmesaj::SmsSonuc> sendSingleSMSobj(const QString& username,
                                                      const QString& password,
                                                      const QString& numbers,
                                                      const QString& message_,
                                                      const QString& origin,
                                                      const QString& sd, const QString& ed);
  std::unique_ptr<ttmesaj::SmsSonuc> sendNtoNSMSobjobjeski(const QString& username,
                                                           const QString& password,
                                                           const QString& xmData,
                                                           const QString& origin,
                                                           const QString& sd,
                                                           const QString& ed);
  std::unique_ptr<ttmesaj::SmsSonuc> sendNtoNSMSobj(const QString& username,
                                                    const QString& password,
                                                    const QString& xmData,
                                                    const QString& origin, const QString& sd,
                                                    const QString& ed);
  std::unique_ptr<ttmesaj::Kisi> GetUserInfo(const QString& username, const QString& password);
  SoapList<ttmesaj::KisiAlt> GetSubUserList(const QString& username, const QString& password);
  SoapList<ttmesaj::Group> getGroupList(const QString& username, const QString& password);
  QString SendGroupMessage(const QString& username, const QString& password,
                           const QString& Message_, const QString& xml, const QString& SendDate,
                           const QString& EndDate, const QString& Origin);
  QString getCreditMobile(const QString& username, const QString& password);
};

// useWSDL true is refused (ESoapProxy). Time-out: the transport default.
std::unique_ptr<Service1Soap> GetService1Soap(bool useWSDL = false,
                                              const QString& address = QString(),
                                              SoapProxy* proxy = nullptr);

namespace soap {
// Builds the description anew on each call from a local SoapServiceInfo.
SoapServiceInfo service1Info();
}
