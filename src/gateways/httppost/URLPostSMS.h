#pragma once
#include <QList>
#include <QString>

#include "platform/HttpClient.h"

// The HTTP POST gateway (provider "3"): either form fields posted by a long-lived client whose
// cookies last as long as it does, or an XML document filled from the operator's template and
// sent through XmlPost. Both return the reply body; neither yields an operator message id.
namespace httppost {

// The six form entries in the order the endpoint expects: apiNo=1, user, pass, mesaj,
// numaralar, baslik. The message goes as it is (no letter removal).
QList<HttpClient::Field> formFields(const QString& user, const QString& pass,
                                    const QString& mesaj, const QString& numaralar,
                                    const QString& baslik);

// Posts Parameters as a form to url with ht, with a browser's Accept header, and returns the
// reply body decoded by its charset (UTF-8 when none). ht's read time-out is set before every
// post. Any failure is raised as EException
// "<" + url + "> Sayfa Açılamadı." followed directly by the cause.
QString URLPostSMS(HttpClient& ht, const QString& url,
                   const QList<HttpClient::Field>& Parameters, int readTimeoutMs = 5000);

// Text made safe for XML element content and attribute values (& < > " '). Characters XML
// cannot carry at all (NUL and the other control characters but tab and line breaks, lone
// surrogates, U+FFFE, U+FFFF) are dropped.
QString xmlEscape(const QString& text);

// The template with [UNAME], [PWD], [ORG], [TEL] replaced in that order, then [MSG] (after
// ClearTRChars when clearTr). Every inserted value is made safe where it lands: XML-escaped
// in element content and attributes, inside a CDATA section as it is but with any "]]>"
// split across two sections; so no value can add elements or break the document. A value
// holding a later placeholder is still replaced by that later step, and the message is never
// searched for placeholders.
QString fillTemplate(const QString& tmpl, const QString& user, const QString& pwd,
                     const QString& org, const QString& tel, const QString& msg, bool clearTr);

// fillTemplate, then XmlPost(url, body) with the password masked in the send log. Transport
// errors reach the caller unchanged.
QString XmlTemplatePost(const QString& url, const QString& tmpl, const QString& user,
                        const QString& pwd, const QString& org, const QString& tel,
                        const QString& msg, bool clearTr);

}  // namespace httppost
