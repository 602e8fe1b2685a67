#pragma once
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "gateways/soap/ProviderAccount.h"
#include "sending/SendRules.h"

class HttpClient;
class TFDM;

// The provider calls of the send pass and the status check, one function per gateway. Each
// send makes its own proxy (no state from one row to the next); errors reach the caller.
namespace providercalls {

ProviderAccount accountOf(const TFDM& dm);

// What one message's answer puts into its queue row; unset members leave the column alone.
struct SendAnswer {
  std::optional<QString> operatorId;  // OPERATORSMSID
  std::optional<QString> sonuc;       // SONUC
};

// Whether the provider's answer refuses the message (out of credit, a sender name it does not
// allow, a bad number): the providers that answer an accepted message with its id gave none.
// FigenSoft refuses with a fault (an error, not an answer); the HTTP POST provider's reply
// body is its own and tells nothing we can read.
bool refused(sendrules::SendProvider provider, const SendAnswer& answer);

// One queued message as it goes to a provider.
struct OutgoingMessage {
  QString phone;
  QString text;
  QString msgSpecialId;  // FastApi and Turkcell: the message's own id
  QString rowId;         // TTMesaj: the row's ID column as text
};

// The gateway the settings choose ("FastSMS Yeni Versiyon Aktif" is read anew for "2").
// Raises EException naming the value read and the values accepted when it names none, so a
// typing error never passes rows off as sent.
sendrules::SendProvider configuredProvider(const TFDM& dm);

// Sends one message through provider, exactly as the send pass does, and maps the answer
// onto the row's columns. formClient (with formTimeoutMs) makes the form post, so its cookies
// live as long as its owner. Errors reach the caller.
SendAnswer sendMessage(TFDM& dm, sendrules::SendProvider provider, HttpClient& formClient,
                       int formTimeoutMs, const OutgoingMessage& m);

// FigenSoft SmsInsert_1_N to [phone], valid from now for four hours; the answer is not used.
void figenSoftSend(const ProviderAccount& a, const QString& phone, const QString& msg,
                   const QDateTime& now);
// FastApi SendSms; the raw reply text.
QString fastApiSend(const ProviderAccount& a, const QString& phone, const QString& msg,
                    const QString& msgSpecialId);

struct TurkcellAnswer {
  QString result;     // SendSmsTRResult
  QString msgIdList;  // MsgIdList (empty when absent)
};
// Turkcell SendSmsTR at the send address of the settings.
TurkcellAnswer turkcellSend(const ProviderAccount& a, const QString& settingsFile,
                            const QString& phone, const QString& msg,
                            const QString& msgSpecialId);

QString dataPortSend(const ProviderAccount& a, const QString& msg, const QString& phone);
QString ttMesajSend(TFDM& dm, const QString& msg, const QString& phone, const QString& id);

// Asks one provider for the status text of operator ids; made once per status check.
class StatusAsker {
 public:
  virtual ~StatusAsker() = default;
  virtual QString ask(const QString& operatorId) = 0;
};
// One FastApi proxy for the whole check; the reply read as a status (sendrules::fastApiStatus).
std::unique_ptr<StatusAsker> fastApiStatusAsker(const ProviderAccount& a);
// One Turkcell proxy and one GetSmsReport request for the whole check, at the built-in endpoint.
std::unique_ptr<StatusAsker> turkcellStatusAsker(const ProviderAccount& a);
std::unique_ptr<StatusAsker> dataPortStatusAsker(const ProviderAccount& a);
std::unique_ptr<StatusAsker> ttMesajStatusAsker(TFDM& dm);

}  // namespace providercalls
