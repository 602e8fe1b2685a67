/*
 * Declares FastApiSoap, the typed client of the FastApi SOAP service with one method per declared
 * operation. It also declares the factory GetFastApiSoap and soap::fastApiInfo, the description
 * those methods are called against. The class keeps no fields of its own: every call goes through
 * the proxy() it inherits from SoapInterface, and a missing result is handled as each operation
 * declares it.
 */
#pragma once
#include <QString>
#include <memory>

#include "gateways/soap/SoapService.h"

// FastApi web service (service FastApi, port FastApiSoap, SOAP 1.1, document wrapped). Plain
// values in, plain values out; absent text results are empty text.
class FastApiSoap final : public SoapInterface {
 public:
  FastApiSoap(SoapProxy* given, std::unique_ptr<SoapProxy> owned)
      : SoapInterface(given, std::move(owned)) {}

  // The three send methods take the same ten values in the same order and differ only in the
  // recipient argument: phone here, taxno and tckn below.
  QString SendSms(const QString& userName, const QString& password, const QString& sender,
                  const QString& phone, const QString& messageContent,
                  const QString& msgSpecialId, bool isOtn, const QString& headerCode,
                  int responseType, const QString& optionalParameters);
  QString SendSmsTaxNo(const QString& userName, const QString& password, const QString& sender,
                       const QString& taxno, const QString& messageContent,
                       const QString& msgSpecialId, bool isOtn, const QString& headerCode,
                       int responseType, const QString& optionalParameters);
  QString SendSmsTckn(const QString& userName, const QString& password, const QString& sender,
                      const QString& tckn, const QString& messageContent,
                      const QString& msgSpecialId, bool isOtn, const QString& headerCode,
                      int responseType, const QString& optionalParameters);
  QString GetStatus(const QString& userName, const QString& password, const QString& id,
                    int responseType, const QString& optionalParameters);
  // Unlike the send calls, this operation takes no sender or id, only the account, responseType
  // and optionalParameters.
  QString GetSenderInfo(const QString& userName, const QString& password, int responseType,
                        const QString& optionalParameters);
  // Required result: a reply without GetCreditResult is an ESoapReply.
  int GetCredit(const QString& userName, const QString& password,
                const QString& optionalParameters);
};

// useWSDL true is refused (ESoapProxy). Time-out 120000 ms.
std::unique_ptr<FastApiSoap> GetFastApiSoap(bool useWSDL = false,
                                            const QString& address = QString(),
                                            SoapProxy* proxy = nullptr);

namespace soap {
SoapServiceInfo fastApiInfo();
}
