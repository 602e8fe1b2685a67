#pragma once
#include <QString>

// How many SMS a text costs. A text whose every character is in the GSM 03.38 default
// alphabet (or its extension table, two places each) goes 7-bit: 160 places in one SMS,
// 153 per SMS once split (the rest carries the joining header). Any other character (ş, ğ,
// ı, İ, ç, a tab ...) sends the whole text as UCS-2: 70 in one, 67 per SMS split. A
// two-place character or a surrogate pair never straddles two SMS.
namespace smsparts {

enum class Encoding { Gsm7, Ucs2 };

struct Size {
  Encoding encoding = Encoding::Gsm7;
  int units = 0;  // septets (7-bit) or UTF-16 code units (UCS-2)
  int parts = 1;  // an empty text still goes out as one SMS
};

Size measure(const QString& text);
inline int partCount(const QString& text) { return measure(text).parts; }

}  // namespace smsparts
