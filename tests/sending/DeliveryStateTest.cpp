#include <gtest/gtest.h>

#include "sending/DeliveryState.h"

namespace {

struct Case {
  const char* firma;
  bool sent;
  bool held;
  const char* id;
  const char* result;
  bool recent;
  DeliveryState want;
};

}  // namespace

TEST(DeliveryState, readsTheStoredColumnsPerProvider) {
  using S = DeliveryState;
  const Case cases[] = {
      // Still queued; the journal's hold is told apart.
      {"2", false, false, "", "", true, S::NotSent},
      {"2", false, true, "", "", true, S::HeldBack},
      {"2", false, false, "77", "ILETILDI", true, S::NotSent},  // re-queued by hand
      // Providers that answer with an id: no id means refused.
      {"2", true, false, "", "", true, S::Refused},
      {"DataPort", true, false, "", "", false, S::Refused},
      {"TTMesaj", true, false, "", "WP:Yetersiz kredi", true, S::Refused},
      {"ttmesaj", true, false, "  ", "", true, S::Refused},
      // TTMesaj's refusal text is read even when the setting names another provider now.
      {"1", true, false, "", "WP:Kullanici adi veya sifre hatali", true, S::Refused},
      // FigenSoft and HTTP POST give no id and no report.
      {"1", true, false, "", "", true, S::Unknown},
      {"3", true, false, "", "", true, S::Unknown},
      {"dataport", true, false, "", "", true, S::Unknown},  // sends nothing under that name
      // An id, no answer: waiting while the check asks, else nobody will ever answer.
      {"2", true, false, "5542", "", true, S::Awaiting},
      {"DataPort", true, false, "5542", " ", true, S::Awaiting},
      {"2", true, false, "5542", "", false, S::Unknown},
      {"ttmesaj", true, false, "5542", "", true, S::Unknown},  // the check asks "TTMesaj" only
      {"3", true, false, "5542", "", true, S::Unknown},
      // Answers.
      {"2", true, false, "5542", "1", false, S::Delivered},  // FastApi code
      {"2", true, false, "5542", "ILETILDI", true, S::Delivered},
      {"TTMesaj", true, false, "9", "İletildi", true, S::Delivered},
      {"DataPort", true, false, "9", "iletildi 17.12.2026 10:00", true, S::Delivered},
      {"DataPort", true, false, "9", "DELIVERED", true, S::Delivered},
      {"DataPort", true, false, "9", "İLETİLEMEDİ", true, S::Undelivered},
      {"DataPort", true, false, "9", "UNDELIVERED", true, S::Undelivered},
      {"DataPort", true, false, "9", "Expired", true, S::Undelivered},
      {"2", true, false, "9", "Başarısız", true, S::Undelivered},
      {"2", true, false, "9", "-3 Mesaj bulunamadı", true, S::Unknown},
      {"TTMesaj", true, false, "9", "WP:Kullanici adi veya sifre hatali", true, S::Unknown},
      {"2", true, false, "9", "7", true, S::Unknown},
      {"2", true, false, "9", "11", true, S::Unknown},
  };
  for (const Case& c : cases) {
    const StoredDelivery row{c.sent, c.held, QString::fromUtf8(c.id), QString::fromUtf8(c.result), c.recent};
    EXPECT_EQ(deliveryState(row, QString::fromUtf8(c.firma)), c.want)
        << c.firma << " sent=" << c.sent << " id='" << c.id << "' result='" << c.result << "'";
  }
}

TEST(DeliveryState, statusCheckWindowIsOneDayBack) {
  const QDateTime now(QDate(2026, 3, 29), QTime(12, 0));
  EXPECT_TRUE(deliveryCheckStillAsks(now.addSecs(-23 * 3600), now));
  EXPECT_FALSE(deliveryCheckStillAsks(now.addDays(-1), now));
  EXPECT_FALSE(deliveryCheckStillAsks(now.addSecs(-25 * 3600), now));
  EXPECT_FALSE(deliveryCheckStillAsks(QDateTime(), now));
}

TEST(DeliveryState, everyStateHasItsOwnWord) {
  const DeliveryState all[] = {DeliveryState::Delivered, DeliveryState::Awaiting, DeliveryState::Undelivered,
                               DeliveryState::Refused,   DeliveryState::Unknown,  DeliveryState::NotSent,
                               DeliveryState::HeldBack};
  QStringList words;
  for (DeliveryState s : all)
    words << deliveryStateText(s);
  EXPECT_EQ(words, QStringList({"İletildi", "Bekliyor", "İletilemedi", "Ret", "Belirsiz", "Gönderilmedi",
                                "Bekletiliyor"}));
}
