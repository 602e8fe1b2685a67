#include "sending/DeliveryState.h"

#include <QStringList>

#include "sending/SendRules.h"

namespace {

// Upper case without Turkish marks, so "İletildi", "iletildi" and "ILETILDI" read alike.
QString folded(const QString& text) {
  QString s = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c.category() == QChar::Mark_NonSpacing)
      continue;
    out += c == u'ı' ? QChar(u'I') : c.toUpper();
  }
  return out.simplified();
}

// Providers whose accepted message always carries an id: an empty id means they refused it.
bool givesIds(sendrules::SendProvider p) {
  using sendrules::SendProvider;
  return p == SendProvider::FastApi || p == SendProvider::Turkcell ||
         p == SendProvider::DataPort || p == SendProvider::TTMesaj;
}

}  // namespace

DeliveryState statusAnswerState(const QString& operatorResult) {
  const QString s = folded(operatorResult);
  if (s.isEmpty())
    return DeliveryState::Unknown;
  // FastApi's answer is stored as its one-character code; 1 is delivered.
  if (s == QLatin1String("1"))
    return DeliveryState::Delivered;
  // Negative forms first: "UNDELIVERED" holds "DELIVERED".
  static const QStringList undelivered = {
      QStringLiteral("ILETILEMEDI"), QStringLiteral("ILETILMEDI"), QStringLiteral("UNDELIVER"),
      QStringLiteral("NOT DELIVERED"), QStringLiteral("FAILED"), QStringLiteral("EXPIRED"),
      QStringLiteral("REJECTED"), QStringLiteral("BASARISIZ"), QStringLiteral("ZAMAN ASIMI")};
  for (const QString& w : undelivered)
    if (s.contains(w))
      return DeliveryState::Undelivered;
  static const QStringList delivered = {QStringLiteral("ILETILDI"), QStringLiteral("DELIVERED"),
                                        QStringLiteral("TESLIM EDILDI")};
  for (const QString& w : delivered)
    if (s.contains(w))
      return DeliveryState::Delivered;
  // Error answers of the status call itself ("-3 Mesaj bulunamadı", a login error) say
  // nothing about the message.
  return DeliveryState::Unknown;
}

DeliveryState deliveryState(const StoredDelivery& row, const QString& firma) {
  if (!row.sent)
    return row.heldBack ? DeliveryState::HeldBack : DeliveryState::NotSent;
  const QString result = row.operatorResult.trimmed();
  if (row.operatorId.trimmed().isEmpty()) {
    // TTMesaj's refusal lands in the result column at send time, whatever the setting now.
    if (result.startsWith(QLatin1String("WP:")))
      return DeliveryState::Refused;
    // The yeniVersiyon and form-post choices do not change whether ids come back.
    const auto provider = sendrules::sendProvider(firma, QStringLiteral("0"), false);
    return givesIds(provider) ? DeliveryState::Refused : DeliveryState::Unknown;
  }
  if (result.isEmpty()) {
    const bool asked = sendrules::statusProvider(firma) != sendrules::StatusProvider::None;
    return asked && row.recent ? DeliveryState::Awaiting : DeliveryState::Unknown;
  }
  return statusAnswerState(result);
}

bool deliveryCheckStillAsks(const QDateTime& rowDate, const QDateTime& now) {
  return rowDate.isValid() && rowDate > now.addDays(-1);
}

QString deliveryStateText(DeliveryState state) {
  switch (state) {
    case DeliveryState::Delivered: return QStringLiteral("İletildi");
    case DeliveryState::Awaiting: return QStringLiteral("Bekliyor");
    case DeliveryState::Undelivered: return QStringLiteral("İletilemedi");
    case DeliveryState::Refused: return QStringLiteral("Ret");
    case DeliveryState::Unknown: return QStringLiteral("Belirsiz");
    case DeliveryState::NotSent: return QStringLiteral("Gönderilmedi");
    case DeliveryState::HeldBack: return QStringLiteral("Bekletiliyor");
  }
  return QString();
}
