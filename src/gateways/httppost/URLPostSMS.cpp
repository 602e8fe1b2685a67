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
    ht.setReadTimeoutMs(readTimeoutMs);
    // The browser-like Accept some form endpoints insist on; the reply decoded by its charset
    // (a Turkish provider may answer in windows-1254).
    return ht.postForm(url, Parameters, {{"Accept", HttpClient::kBrowserAccept}}).text();
  } catch (const std::exception& e) {
    RaiseError(QStringLiteral("<") + url + QStringLiteral("> Sayfa Açılamadı.") +
               exceptionText(e));
  }
}

QString xmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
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
  body.replace(QLatin1String("[UNAME]"), xmlEscape(user));
  body.replace(QLatin1String("[PWD]"), xmlEscape(pwd));
  body.replace(QLatin1String("[ORG]"), xmlEscape(org));
  body.replace(QLatin1String("[TEL]"), xmlEscape(tel));
  const QString text = clearTr ? ClearTRChars(msg) : msg;
  body.replace(QLatin1String("[MSG]"), xmlEscape(text));
  return body;
}

QString XmlTemplatePost(const QString& url, const QString& tmpl, const QString& user,
                        const QString& pwd, const QString& org, const QString& tel,
                        const QString& msg, bool clearTr) {
  const QString body = fillTemplate(tmpl, user, pwd, org, tel, msg, clearTr);
  // The body carries the escaped form of the password, so that is what the log must hide.
  return XmlPost(url, body, xmlEscape(pwd));
}

}  // namespace httppost
