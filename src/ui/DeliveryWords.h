#pragma once
#include <QString>

// The delivery state of a sent row in words, from what the provider returned.
QString deliveryWord(const QString& result, const QString& operatorId, const QString& sonuc);
