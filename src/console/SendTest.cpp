#include "console/SendTest.h"

#include "console/ConfigCheck.h"
#include "data/EException.h"
#include "data/JobsRun.h"
#include "data/TFDM.h"
#include "gateways/soap/SoapService.h"
#include "platform/HttpClient.h"
#include "sending/ProviderCalls.h"

using sendrules::SendProvider;

namespace console {

namespace {
// The read time-out of the form post, as the send pass has it.
constexpr int kFormPostTimeoutMs = 5000;
// A TTMesaj "WP:" refusal is stored in the row with this id: none, since it is no number.
const QString kNoRow = QStringLiteral("-");

bool answersWithId(SendProvider p) {
  return p == SendProvider::FastApi || p == SendProvider::Turkcell || p == SendProvider::DataPort ||
         p == SendProvider::TTMesaj;
}
}  // namespace

int sendTest(const QString& phone, const QString& text, const std::function<void(const QString&)>& out) {
  if (phone.trimmed().isEmpty()) {
    out(QStringLiteral("HATA: telefon numarası boş"));
    return 1;
  }
  TFDM dm;
  dm.setLookOnly(true);  // the job list is only read
  dm.readHeldSettings();
  soap::registerServices(dm.SettingsPath);
  providercalls::SendAnswer answer;
  SendProvider provider = SendProvider::None;
  try {
    provider = providercalls::configuredProvider(dm);
    out(QStringLiteral("Sağlayıcı:            ") + providerLabel(provider));
    out(QStringLiteral("Alıcı:                ") + phone);
    QString messageId;
    if (provider == SendProvider::FastApi || provider == SendProvider::Turkcell) {
      // The pass sends the id of the last saved automatic job; reading the job list writes
      // nothing. Without the list the message still goes, with no id.
      try {
        dm.tSMSJOBS.open();
        messageId = jobsMessageId(dm);
      } catch (const std::exception& e) {
        out(QStringLiteral("Uyarı: görev listesi okunamadı (%1); ileti numarası boş gider").arg(exceptionText(e)));
      }
      out(QStringLiteral("İleti numarası:       ") + messageId);
    }
    HttpClient formClient;
    answer = providercalls::sendMessage(dm, provider, formClient, kFormPostTimeoutMs,
                                        {phone, text, messageId, kNoRow});
  } catch (const std::exception& e) {
    out(QStringLiteral("HATA: ") + exceptionText(e));
    return 1;
  }
  if (answer.sonuc)
    out(QStringLiteral("Yanıt (SONUC):        ") + *answer.sonuc);
  if (answersWithId(provider))
    out(QStringLiteral("İleti kimliği:        ") + answer.operatorId.value_or(QString()));
  if (answersWithId(provider) && answer.operatorId.value_or(QString()).isEmpty()) {
    out(QStringLiteral("Sonuç: sağlayıcı mesajı almadı (yanıtında ileti kimliği yok)."));
    return 1;
  }
  if (provider == SendProvider::HttpPostForm || provider == SendProvider::HttpPostXml)
    // The endpoint's refusals come back as ordinary replies, in its own words.
    out(QStringLiteral("Sonuç: istek iletildi; yanıtın anlamı sağlayıcının belgesindedir."));
  else
    out(QStringLiteral("Sonuç: sağlayıcı mesajı kabul etti."));
  return 0;
}

}  // namespace console
