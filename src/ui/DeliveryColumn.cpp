/*
 * Fills the computed delivery column: for a row it gathers the sent flag, operator id, operator
 * result and whether the row's date still falls within the delivery check, and turns them into a
 * word through deliveryState() and deliveryStateText().
 */
#include "ui/DeliveryColumn.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QSize>

#include "platform/Clock.h"
#include "sending/DeliveryState.h"

DeliveryStateProxy::DeliveryStateProxy(QObject* parent) : ComputedColumnProxy(parent) {}

QString DeliveryStateProxy::columnTitle() { return QStringLiteral("İLETİM"); }

void DeliveryStateProxy::setQueue(const QString& firma, const QString& flagColumn, const QString& dateColumn) {
  m_firma = firma;
  m_flag = flagColumn;
  m_date = dateColumn;
}

QVariant DeliveryStateProxy::value(int row, int role) const {
  // Only display, edit, tooltip and size-hint roles get a value; any other role gets an invalid
  // one.
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::SizeHintRole)
    return QVariant();
  StoredDelivery stored;
  // Only a flag of exactly 1 counts as sent; a missing column gives an invalid value, which reads
  // as 0.
  stored.sent = cell(row, m_flag).toInt() == 1;
  stored.operatorId = cell(row, QStringLiteral("OPERATORSMSID")).toString();
  stored.operatorResult = cell(row, QStringLiteral("OPERATORSMSRESULT")).toString();
  stored.recent = deliveryCheckStillAsks(cell(row, m_date).toDateTime(), Clock::now());
  const QString word = deliveryStateText(deliveryState(stored, m_firma));
  if (role == Qt::SizeHintRole)  // the whole word with the cell's margins, whatever the style
    return QSize(QFontMetrics(QApplication::font()).horizontalAdvance(word) + 16, 0);
  return word;
}
