#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "gateways/soap/SoapService.h"

// FigenSoft SMS web service (service smsservice, port smsserviceSoap, SOAP 1.1).
// ArrayOfString travels as an element with one "string" child per item.
using ArrayOfString = QStringList;

class smsserviceSoap final : public SoapInterface {
 public:
  smsserviceSoap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  // The reply is accepted without reading it (no result element is registered): the returned
  // list is always empty.
  ArrayOfString SmsInsert_1_N(const QString& Username, const QString& Password,
                              const QDateTime& SendDate, const QDateTime& ExpireDate,
                              const ArrayOfString& Recepients, const QString& Message_);
  ArrayOfString SmsInsert_N_N(const QString& Username, const QString& Password,
                              const QDateTime& SendDate, const QDateTime& ExpireDate,
                              const ArrayOfString& Recepients, const ArrayOfString& Messages);
  ArrayOfString SmsStatus(const QString& Username, const QString& Password,
                          const ArrayOfString& MessageIDs);
  int CreditBalance(const QString& Username, const QString& Password);
  QString IdCheck(const QString& Username, const QString& Password);
};

// useWSDL true is refused (ESoapProxy). Empty address: the built-in endpoint (or its
// "Servis Adresleri" override). Time-out 120000 ms.
std::unique_ptr<smsserviceSoap> GetsmsserviceSoap(bool useWSDL = false,
                                                  const QString& address = QString(),
                                                  SoapProxy* proxy = nullptr);

namespace soap {
SoapServiceInfo smsserviceInfo();
}
