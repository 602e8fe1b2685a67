#include "data/SmsParts.h"

#include <string_view>

namespace smsparts {
namespace {

// Places a character takes in the default alphabet: 0 not in it, 1 basic table, 2 extension
// table (escape + char). Read once per character of every queued text, so a table lookup.
// Ç (capital) is in the basic table; ç is not.
constexpr std::u16string_view kBasic =
    u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?¡"
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
constexpr std::u16string_view kExtension = u"\f^{}\\[~]|€";

struct Latin1Table {
  unsigned char places[256] = {};
  Latin1Table() {
    for (char16_t c : kBasic)
      if (c < 256)
        places[c] = 1;
    for (char16_t c : kExtension)
      if (c < 256)
        places[c] = 2;
  }
};

int septetsOf(char16_t c) {
  static const Latin1Table latin1;
  if (c < 256)
    return latin1.places[c];
  if (c == u'€')
    return 2;
  return kBasic.find(c) != std::u16string_view::npos ? 1 : 0;  // the Greek capitals
}

// Pieces filled into parts of perPart places in order, none split.
struct Filler {
  int perPart;
  int parts = 1, used = 0, total = 0;
  void add(int w) {
    if (used + w > perPart) {
      ++parts;
      used = 0;
    }
    used += w;
    total += w;
  }
};

}  // namespace

Size measure(const QString& text) {
  Filler gsm{153};
  bool fits = true;
  for (QChar c : text) {
    const int w = septetsOf(c.unicode());
    if (w == 0) {
      fits = false;
      break;
    }
    gsm.add(w);
  }
  if (fits)
    return {Encoding::Gsm7, gsm.total, gsm.total <= 160 ? 1 : gsm.parts};

  Filler ucs{67};
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    ucs.add(pair ? 2 : 1);
    if (pair)
      ++i;
  }
  return {Encoding::Ucs2, ucs.total, ucs.total <= 70 ? 1 : ucs.parts};
}

}  // namespace smsparts
