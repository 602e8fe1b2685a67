/*
 * Sends messages through an HTTP POST gateway, either as form fields or as an XML body filled from
 * a template. URLPostSMS posts the given fields with a shared HttpClient and turns any exception
 * into one error that names the URL. XmlTemplatePost runs fillTemplate, which substitutes each
 * placeholder through replaceSafely. replaceSafely chooses, for each occurrence, between the
 * xmlEscape form and a CDATA-safe form; both are built on xmlChars, which drops characters XML
 * cannot hold.
 */
#include "gateways/httppost/URLPostSMS.h"

#include "data/EException.h"
#include "data/Utils.h"

namespace httppost {

QList<HttpClient::Field> formFields(const QString& user, const QString& pass,
                                    const QString& mesaj, const QString& numaralar,
                                    const QString& baslik) {
  return {{QStringLiteral("apiNo"), QStringLiteral("1")},
          {QStringLiteral("user"), user},
          {QStringLiteral("pass"), pass},
          {QStringLiteral("mesaj"), mesaj},
          {QStringLiteral("numaralar"), numaralar},
          {QStringLiteral("baslik"), baslik}};
}

QString URLPostSMS(HttpClient& ht, const QString& url,
                   const QList<HttpClient::Field>& Parameters, int readTimeoutMs) {
  try {
    // The time-out is set on every call because ht outlives single posts, so an earlier caller may
    // have left a different value on it.
    ht.setReadTimeoutMs(readTimeoutMs);
    // The browser-like Accept some form endpoints insist on; the reply decoded by its charset
    // (a Turkish provider may answer in windows-1254).
    return ht.postForm(url, Parameters, {{"Accept", HttpClient::kBrowserAccept}}).text();
  } catch (const std::exception& e) {
    RaiseError(QStringLiteral("<") + url + QStringLiteral("> Sayfa Açılamadı.") +
               exceptionText(e));
  }
}

namespace {

// The Char ranges of XML 1.0: tab, LF, CR, and everything from U+0020 up except surrogates, U+FFFE
// and U+FFFF.
bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// text without the characters XML cannot carry.
QString xmlChars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A high surrogate followed by a low one is kept as a pair, which covers code points above
    // U+FFFF. A surrogate standing alone is dropped, as are control characters other than tab and
    // line breaks.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
    } else if (!c.isSurrogate() && xmlChar(c.unicode())) {
      out += c;
    }
  }
  return out;
}

const QLatin1String kCdataOpen("<![CDATA[");
const QLatin1String kCdataClose("]]>");

// Whether position pos of xml lies inside a CDATA section.
bool inCdata(const QString& xml, qsizetype pos) {
  bool inside = false;
  qsizetype i = 0;
  while (i < pos) {
    // Looks alternately for the next opener or closer before pos. An opener with no closer between
    // it and pos leaves inside true, so in "<a><![CDATA[x [MSG]" the placeholder counts as inside.
    const qsizetype next = xml.indexOf(inside ? kCdataClose : kCdataOpen, i);
    if (next < 0 || next >= pos)
      break;
    i = next + (inside ? kCdataClose.size() : kCdataOpen.size());
    inside = !inside;
  }
  return inside;
}

// Every placeholder in body replaced by value, made safe for where each one stands.
void replaceSafely(QString& body, QLatin1String placeholder, const QString& value) {
  const QString escaped = xmlEscape(value);
  QString inCdataForm = xmlChars(value);
  // A "]]>" in the value would end the section early. It is split so that "]]" closes one section
  // and ">" opens the next: "a]]>b" becomes "a]]]]><![CDATA[>b".
  inCdataForm.replace(kCdataClose, QStringLiteral("]]]]><![CDATA[>"));
  qsizetype from = 0;
  while (true) {
    const qsizetype at = body.indexOf(placeholder, from);
    if (at < 0)
      break;
    // Each occurrence is judged on its own, so one placeholder can get the escaped form in an
    // attribute and the raw form inside CDATA in the same body.
    const QString& with = inCdata(body, at) ? inCdataForm : escaped;
    body.replace(at, placeholder.size(), with);
    // Searching resumes after the inserted text, so a value that contains the placeholder itself
    // is not replaced again and the loop ends.
    from = at + with.size();
  }
}

}  // namespace

QString xmlEscape(const QString& text) {
  const QString clean = xmlChars(text);
  QString out;
  out.reserve(clean.size());
  for (QChar c : clean) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      case '\'': out += QLatin1String("&apos;"); break;
      default: out += c;
    }
  }
  return out;
}

QString fillTemplate(const QString& tmpl, const QString& user, const QString& pwd,
                     const QString& org, const QString& tel, const QString& msg, bool clearTr) {
  QString body = tmpl;
  replaceSafely(body, QLatin1String("[UNAME]"), user);
  replaceSafely(body, QLatin1String("[PWD]"), pwd);
  replaceSafely(body, QLatin1String("[ORG]"), org);
  replaceSafely(body, QLatin1String("[TEL]"), tel);
  replaceSafely(body, QLatin1String("[MSG]"), clearTr ? ClearTRChars(msg) : msg);
  return body;
}

QString XmlTemplatePost(const QString& url, const QString& tmpl, const QString& user,
                        const QString& pwd, const QString& org, const QString& tel,
                        const QString& msg, bool clearTr) {
  const QString body = fillTemplate(tmpl, user, pwd, org, tel, msg, clearTr);
  // The body carries the password escaped, or as it is inside a CDATA section: the log
  // hides both forms.
  return XmlPost(url, body, {pwd, xmlEscape(pwd)});
}

}  // namespace httppost
