/*
 * Maps a provider's result text to one of four Turkish words by upper-cased tests taken in a fixed
 * order, so a text matching several tests gets the word of the first one.
 */
#include "ui/DeliveryWords.h"

QString deliveryWord(const QString& result, const QString& operatorId, const QString& sonuc) {
  const QString r = result.trimmed();
  // With no result yet the word is Belirsiz when the operator id and sonuc are blank too, and
  // Bekliyor otherwise.
  if (r.isEmpty())
    return operatorId.trimmed().isEmpty() && sonuc.trimmed().isEmpty() ? QStringLiteral("Belirsiz")
                                                                        : QStringLiteral("Bekliyor");
  const QString u = r.toUpper();
  if (u == QLatin1String("1") || u.contains(QLatin1String("DELIVR")) || u.contains(QLatin1String("DELIVERED")))
    return QStringLiteral("İletildi");
  // Tested before the pending and failure words, so any text containing these letters, such as
  // "RETRY", gives Ret.
  if (u.contains(QLatin1String("REJECT")) || u.contains(QLatin1String("RET")))
    return QStringLiteral("Ret");
  if (u == QLatin1String("0") || u.contains(QLatin1String("PENDING")) || u.contains(QLatin1String("BEKL")))
    return QStringLiteral("Bekliyor");
  if (u.contains(QLatin1String("UNDELIV")) || u.contains(QLatin1String("FAIL")) || u.contains(QLatin1String("EXPIR")) ||
      u.startsWith(QLatin1String("HATA")))
    return QStringLiteral("İletilemedi");
  return QStringLiteral("Belirsiz");
}
