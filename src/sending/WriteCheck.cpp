#include "sending/WriteCheck.h"

#include "data/EException.h"
#include "data/TFDM.h"

using sendrules::SendProvider;

namespace writecheck {

namespace {

// The columns the provider's answer goes into.
QStringList answerColumns(SendProvider provider) {
  switch (provider) {
    case SendProvider::FastApi:
    case SendProvider::Turkcell:
      return {QStringLiteral("OPERATORSMSID"), QStringLiteral("SONUC")};
    case SendProvider::HttpPostForm:
    case SendProvider::HttpPostXml:
      return {QStringLiteral("SONUC")};
    case SendProvider::DataPort:
    case SendProvider::TTMesaj:
      return {QStringLiteral("OPERATORSMSID")};
    default:
      return {};
  }
}

}  // namespace

QStringList statements(const TFDM& dm, SendProvider provider) {
  // No row changes (1=0), yet the database checks the table, every column named and that it
  // may write: a missing or misnamed table or column, a view, a read-only or locked database
  // all fail here.
  auto probe = [&dm](const QString& table, const QStringList& columns) -> QString {
    QStringList sets;
    for (const QString& c : columns)
      sets << c + QLatin1Char('=') + c;
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE 1=0 AND ") + dm.KeyField + QStringLiteral(" IS NULL");
  };
  const QStringList answers = answerColumns(provider);
  QStringList out;
  if (dm.UpdateTable.isEmpty()) {
    QStringList columns = answers;
    columns << dm.DurumField;
    if (!dm.TarihField.isEmpty())
      columns << dm.TarihField;
    out << probe(dm.SMSTable, columns);
  } else {
    if (!answers.isEmpty())
      out << probe(dm.SMSTable, answers);
    out << probe(dm.UpdateTable, {dm.DurumField});
    // The LOG line goes with the flag: a LOG table that cannot take it would leave every
    // accepted row unmarked. Inserts nothing.
    out << QStringLiteral(
        "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) SELECT "
        "TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK FROM LOG WHERE 1=0");
  }
  return out;
}

void check(TFDM& dm, SendProvider provider) {
  for (const QString& sql : statements(dm, provider)) {
    try {
      dm.exec(sql);
    } catch (const std::exception& e) {
      RaiseError(QStringLiteral("Gönderim yapılmadı: gönderilen mesajlar veritabanında "
                                "işaretlenemeyecek, hiçbir mesaj gönderilmedi. Tabloları, "
                                "sütun adlarını ve veritabanının yazılabilir olduğunu "
                                "denetleyiniz. Veritabanının yanıtı: ") +
                 exceptionText(e));
    }
  }
}

}  // namespace writecheck
