/*
 * Adds a computed column giving how many SMS parts each row's message takes, measured from the
 * named message field whenever the cell is asked for. The tooltip spells out the part count, the
 * character units and the encoding.
 */
#include "ui/PartsColumnModel.h"

#include "data/SmsParts.h"

PartsColumnModel::PartsColumnModel(const QString& messageField, QObject* parent)
    : ComputedColumnProxy(parent), m_field(messageField) {}

QString PartsColumnModel::columnLabel() { return QStringLiteral("PARÇA"); }

QVariant PartsColumnModel::value(int row, int role) const {
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
    return {};
  // A message cell without a valid value shows nothing and no tooltip, whatever the role.
  const QVariant text = cell(row, m_field, Qt::EditRole);
  if (!text.isValid())
    return {};
  const smsparts::Size s = smsparts::measure(text.toString());
  if (role == Qt::ToolTipRole)
    return QStringLiteral("%1 SMS, %2 karakter (%3)")
        .arg(s.parts)
        .arg(s.units)
        .arg(s.encoding == smsparts::Encoding::Gsm7 ? QStringLiteral("7 bit") : QStringLiteral("UCS-2"));
  return s.parts;
}
