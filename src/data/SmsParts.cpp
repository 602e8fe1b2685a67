#include "data/SmsParts.h"

#include <QList>

namespace smsparts {
namespace {

// 0: not in the default alphabet; 1: basic table; 2: extension table (escape + char).
int septetsOf(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
    return 1;
  // The basic table's other characters. Ç (capital) is in it; ç is not.
  static const std::u16string_view basic =
      u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./:;<=>?¡ÄÖÑÜ§¿äöñüà";
  if (basic.find(c) != std::u16string_view::npos)
    return 1;
  static const std::u16string_view extension = u"\f^{}\\[~]|€";
  if (extension.find(c) != std::u16string_view::npos)
    return 2;
  return 0;
}

// Parts for pieces of given widths, filled in order, none split.
int partsFor(const QList<int>& widths, int total, int single, int perPart) {
  if (total <= single)
    return 1;
  int parts = 1, used = 0;
  for (int w : widths) {
    if (used + w > perPart) {
      ++parts;
      used = 0;
    }
    used += w;
  }
  return parts;
}

}  // namespace

Size measure(const QString& text) {
  QList<int> widths;
  widths.reserve(text.size());
  int septets = 0;
  bool gsm = true;
  for (QChar c : text) {
    const int w = septetsOf(c.unicode());
    if (w == 0) {
      gsm = false;
      break;
    }
    widths.append(w);
    septets += w;
  }
  if (gsm)
    return {Encoding::Gsm7, septets, partsFor(widths, septets, 160, 153)};

  widths.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    widths.append(pair ? 2 : 1);
    if (pair)
      ++i;
  }
  const int units = int(text.size());
  return {Encoding::Ucs2, units, partsFor(widths, units, 70, 67)};
}

}  // namespace smsparts
