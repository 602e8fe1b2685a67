#pragma once
#include "ui/ComputedColumnProxy.h"

// The queue's columns and one more, "PARÇA": how many SMS the row's message costs
// (smsparts), worked out as the row is shown from its message column (by field name).
class PartsColumnModel final : public ComputedColumnProxy {
  Q_OBJECT
 public:
  explicit PartsColumnModel(const QString& messageField, QObject* parent = nullptr);
  static QString columnLabel();

 protected:
  QString title() const override { return columnLabel(); }
  QVariant value(int row, int role) const override;

 private:
  QString m_field;
};
