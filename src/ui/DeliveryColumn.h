#pragma once
#include <QString>

#include "ui/ComputedColumnProxy.h"

// The list's rows with one more column at the end: the delivery state in words, read from the
// row's sent flag, OPERATORSMSID, OPERATORSMSRESULT and date the way the reports read them
// (deliveryState).
class DeliveryStateProxy final : public ComputedColumnProxy {
  Q_OBJECT
 public:
  explicit DeliveryStateProxy(QObject* parent = nullptr);
  static QString columnTitle();  // "İLETİM"
  // The provider setting and the queue's flag and date columns, as held for the run.
  void setQueue(const QString& firma, const QString& flagColumn, const QString& dateColumn);

 protected:
  QString title() const override { return columnTitle(); }
  QVariant value(int row, int role) const override;

 private:
  QString m_firma, m_flag, m_date;
};
