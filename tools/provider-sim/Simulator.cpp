/*
 * Simulates the SMS providers' web services for the program to talk to. handle() takes one HTTP
 * request under a mutex and routes it by path, either to handleSoap or to handleHttpPost for the
 * form and XML bulk gateway. handleSoap checks the envelope, content type, action and namespace,
 * then dispatches on provider and operation. Each accepted message gets the next numeric id and is
 * kept in m_messages; status queries on it count up to pendingQueries before it reports delivered.
 * Unreadable requests throw BadRequest and come back as client faults, and every event goes to the
 * sink as one tab-separated line.
 */
#include "Simulator.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace sim {

// One SOAP service: where it listens, which envelope it speaks and its built-in namespace.
struct Service {
  const char* path;
  const char* provider;
  SoapVersion version;
  const char* builtinNs;
};

namespace {

// Two paths share the Dataport provider name, so its handlers below dispatch on path rather than
// provider. The version given here is the one the service requires, and handleSoap compares it
// with the version of the parsed envelope.
const Service kServices[] = {
    {"/api_ws/smsservice.asmx", "FigenSoft", SoapVersion::V11, "http://ws.figensoft.invalid/PgApiWs"},
    {"/TurkcellFastSms101125C.asmx", "Turkcell", SoapVersion::V12, "http://tempuri.org/"},
    {"/FastApi.asmx", "FastApi", SoapVersion::V11, "http://tempuri.org/"},
    {"/MessageServices.asmx", "Dataport", SoapVersion::V11, "http://api.dataport.invalid/"},
    {"/ReportServices.asmx", "Dataport", SoapVersion::V11, "http://api.dataport.invalid/"},
    {"/service1.asmx", "TTMesaj", SoapVersion::V11, "http://tempuri.org/"},
};
// The only path outside the SOAP table; handle() checks it before any service.
const char* const kHttpPostPath = "/smsgw-ws/sndblkex";

// The state a status query reports once a message is past its pending queries.
const QString kDelivered = QStringLiteral("ILETILDI");

// A request the service cannot read: the reason goes back as a client fault.
struct BadRequest {
  QString text;
};

// Keeps only the media type, trimmed and lower-cased: "Text/XML; charset=utf-8" gives "text/xml".
QString mediaType(const QByteArray& contentType) {
  return QString::fromLatin1(contentType).section(';', 0, 0).trimmed().toLower();
}

// The action="..." parameter of a SOAP 1.2 content type, if any.
std::optional<QString> actionParameter(const QByteArray& contentType) {
  static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*action\\s*=\\s*\"([^\"]*)\""),
                                     QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(QString::fromLatin1(contentType));
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

// The comparison is of ordered lists, so the children must appear in exactly this order, with none
// missing and none extra.
void expectChildren(const Node& n, const QStringList& names) {
  if (n.childNames() != names)
    throw BadRequest{QStringLiteral("%1: beklenen öğeler [%2], gelen [%3]")
                         .arg(n.name, names.join(", "), n.childNames().join(", "))};
}

// Every element below the operation belongs to the operation's namespace.
void expectNamespace(const Node& n, const QString& ns) {
  // Recurses into every descendant, so an element nested deeper in another namespace also fails.
  for (const auto& c : n.children) {
    if (c.ns != ns)
      throw BadRequest{QStringLiteral("%1 öğesinin ad alanı '%2', beklenen '%3'")
                           .arg(c.name, c.ns, ns)};
    expectNamespace(c, ns);
  }
}

// Returns the named child, or throws a BadRequest naming the parent and the missing child.
const Node& need(const Node& n, const QString& child) {
  const Node* c = n.child(child);
  if (!c) throw BadRequest{QStringLiteral("%1 içinde %2 yok").arg(n.name, child)};
  return *c;
}

void expectBoolean(const Node& n, const QString& child) {
  // Only these four forms pass after trimming, so "True" or "yes" are refused.
  static const QStringList ok{"true", "false", "1", "0"};
  if (!ok.contains(need(n, child).text.trimmed()))
    throw BadRequest{QStringLiteral("%1 bir xs:boolean değil: '%2'").arg(child, need(n, child).text)};
}

// The text only has to parse as an int after trimming; the number itself is thrown away.
void expectInt(const Node& n, const QString& child) {
  bool ok = false;
  need(n, child).text.trimmed().toInt(&ok);
  if (!ok) throw BadRequest{QStringLiteral("%1 bir tamsayı değil: '%2'").arg(child, need(n, child).text)};
}

// Both the pattern and Qt's parse must succeed. The pattern demands the T separator and seconds,
// and the parse rejects impossible values such as month 13. A fraction and a Z or ±hh:mm offset
// are optional.
QDateTime expectDateTime(const Node& n, const QString& child) {
  const QString s = need(n, child).text.trimmed();
  static const QRegularExpression re(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})?$"));
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!re.match(s).hasMatch() || !dt.isValid())
    throw BadRequest{QStringLiteral("%1 bir xs:dateTime değil: '%2'").arg(child, s)};
  return dt;
}

// Compared exactly, with no trimming and no case folding.
void expectOneOf(const Node& n, const QString& child, const QStringList& values) {
  if (!values.contains(need(n, child).text))
    throw BadRequest{QStringLiteral("%1 geçersiz: '%2' (geçerli: %3)")
                         .arg(child, need(n, child).text, values.join(", "))};
}

// Any run of commas, semicolons and whitespace separates numbers, and empty pieces are dropped:
// "5321, 5322;;5323" gives three numbers.
QStringList splitNumbers(const QString& s) {
  static const QRegularExpression sep(QStringLiteral("[,;\\s]+"));
  return s.split(sep, Qt::SkipEmptyParts);
}

// An empty value becomes a self-closing element, which is how a pending status or an unset date
// goes out.
QString element(const QString& name, const QString& value) {
  if (value.isEmpty()) return QStringLiteral("<%1 />").arg(name);
  return QStringLiteral("<%1>%2</%1>").arg(name, xmlEscape(value));
}

HttpReply soapReply(SoapVersion v, QByteArray body, int status = 200) {
  return {status, soapContentType(v), std::move(body)};
}

HttpReply textReply(int status, const QString& text) {
  return {status, "text/plain; charset=utf-8", text.toUtf8()};
}

// The backslash is escaped first so the escapes added after it are not doubled. Each record stays
// on one line, and tabs are left free to separate fields.
QString oneLine(QString s) {
  s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
  s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
  return s;
}

}  // namespace

// A zero seed draws one from std::random_device, so runs differ; any other seed repeats the same
// failure rolls. Message ids start at firstId.
Simulator::Simulator(Options opts, std::function<void(const QString&)> sink)
    : m_opts(std::move(opts)),
      m_emit(std::move(sink)),
      m_nextId(m_opts.firstId),
      m_rng(m_opts.seed ? m_opts.seed : std::random_device{}()) {}

// Lists the SOAP paths in table order, then the HTTP post path.
QStringList Simulator::paths() {
  QStringList out;
  for (const auto& s : kServices) out << QString::fromLatin1(s.path);
  out << QString::fromLatin1(kHttpPostPath);
  return out;
}

void Simulator::line(const QStringList& fields) {
  QStringList f;
  for (const auto& x : fields) f << oneLine(x);
  m_emit(f.join(QLatin1Char('\t')));
}

// An empty expected user or password accepts any value for that field.
bool Simulator::credentialsOk(const QString& user, const QString& password) const {
  if (!m_opts.user.isEmpty() && user != m_opts.user) return false;
  if (!m_opts.password.isEmpty() && password != m_opts.password) return false;
  return true;
}

// Draws a number from 0 to 99, so failPercent 25 fails about one request in four, and 100 or more
// fails every request.
bool Simulator::rollFailure() {
  if (m_opts.failPercent <= 0) return false;
  return std::uniform_int_distribution<int>(0, 99)(m_rng) < m_opts.failPercent;
}

// Ids are decimal strings from a counter that only grows, so they stay unique for the simulator's
// life. Each message starts with zero queries.
QString Simulator::accept(const QString& provider, const QString& number, const QString& text) {
  const QString id = QString::number(m_nextId++);
  m_messages.insert(id, Message{provider, number, text, 0});
  line({QStringLiteral("SMS"), provider, id, number, text});
  return id;
}

// Each query counts against its message. With pendingQueries 2, the first two queries answer
// pending and the third and later answer delivered. An unknown id is logged and counts nothing.
Simulator::Status Simulator::query(const QString& provider, const QString& id) {
  auto it = m_messages.find(id);
  if (it == m_messages.end()) {
    line({QStringLiteral("DURUM"), provider, id, QStringLiteral("bilinmiyor")});
    return Status::Unknown;
  }
  const bool pending = ++it->queries <= m_opts.pendingQueries;
  line({QStringLiteral("DURUM"), provider, id, pending ? QStringLiteral("bekliyor") : kDelivered});
  return pending ? Status::Pending : Status::Delivered;
}

// The lock spans the whole request, so the counters and the message and session maps change for
// one request at a time. A path matching no service gets a 404.
HttpReply Simulator::handle(const HttpRequest& req) {
  std::lock_guard lock(m_mutex);
  if (req.path == QLatin1String(kHttpPostPath)) return handleHttpPost(req);
  for (const auto& svc : kServices)
    if (req.path == QLatin1String(svc.path)) return handleSoap(req, svc);
  line({QStringLiteral("HATA"), QStringLiteral("-"), QStringLiteral("bilinmeyen adres %1").arg(req.path)});
  return textReply(404, QStringLiteral("Bulunamadı: %1").arg(req.path));
}

HttpReply Simulator::handleSoap(const HttpRequest& req, const Service& svc) {
  const QString provider = QString::fromLatin1(svc.provider);
  QString error;
  auto parsed = parseSoap(req.body, &error);
  // A body that does not parse gets its fault in the service's own SOAP version. Otherwise the
  // fault uses the version the client sent, so even a client speaking the wrong version can read
  // it.
  SoapVersion v = parsed ? parsed->version : svc.version;
  auto clientFault = [&](const QString& text) {
    line({QStringLiteral("HATA"), provider, text});
    return soapReply(v, faultEnvelope(v, true, text), 500);
  };
  if (!parsed) return clientFault(error);
  const Node& op = parsed->operation;
  const QString ns = op.ns;
  try {
    // The version check comes first, because the content-type and action rules below depend on the
    // version.
    if (v != svc.version)
      throw BadRequest{QStringLiteral("%1 hizmeti SOAP %2 bekler")
                           .arg(provider, svc.version == SoapVersion::V11 ? "1.1" : "1.2")};
    // The action is the namespace and the operation, with a "/" between them only where the
    // namespace does not end in one (so a namespace set in "Servis Adresleri" is judged alike).
    const QString expectedAction = ns + (ns.endsWith(u'/') ? QString() : QStringLiteral("/")) + op.name;
    const QString media = mediaType(req.contentType);
    if (v == SoapVersion::V11) {
      if (media != QLatin1String("text/xml"))
        throw BadRequest{QStringLiteral("SOAP 1.1 içerik türü text/xml olmalı, gelen '%1'")
                             .arg(QString::fromLatin1(req.contentType))};
      if (!req.soapAction)
        throw BadRequest{QStringLiteral("SOAPAction başlığı yok")};
      if (*req.soapAction != ('"' + expectedAction + '"').toUtf8())
        throw BadRequest{QStringLiteral("Sunucu SOAPAction başlığını tanımadı: %1 (beklenen \"%2\")")
                             .arg(QString::fromUtf8(*req.soapAction), expectedAction)};
    } else {
      if (media != QLatin1String("application/soap+xml"))
        throw BadRequest{QStringLiteral("SOAP 1.2 içerik türü application/soap+xml olmalı, gelen '%1'")
                             .arg(QString::fromLatin1(req.contentType))};
      if (req.soapAction)
        throw BadRequest{QStringLiteral("SOAP 1.2 isteğinde SOAPAction başlığı olmamalı")};
      auto action = actionParameter(req.contentType);
      if (!action || *action != expectedAction)
        throw BadRequest{QStringLiteral("İçerik türündeki action '%1', beklenen '%2'")
                             .arg(action.value_or(QString()), expectedAction)};
    }
    // An operation with no namespace is refused. A namespace other than the built-in one is only
    // noted in the log, not refused.
    if (ns.isEmpty()) throw BadRequest{QStringLiteral("%1 öğesinin ad alanı yok").arg(op.name)};
    expectNamespace(op, ns);
    if (ns != QLatin1String(svc.builtinNs))
      line({QStringLiteral("NOT"), provider,
            QStringLiteral("ad alanı %1 (yerleşik: %2)").arg(ns, QLatin1String(svc.builtinNs))});

    // The failure is rolled only after every envelope check has passed, so a malformed request
    // always gets its client fault. Simulated failures go out as faults with status 500.
    if (rollFailure()) {
      line({QStringLiteral("HATA"), provider, QStringLiteral("%1: benzetilmiş sunucu hatası").arg(op.name)});
      return soapReply(v, faultEnvelope(v, false, QStringLiteral("Sunucu hatası (benzetim)")), 500);
    }
    auto respond = [&](const QString& inner) {
      return soapReply(v, responseEnvelope(v, op.name, ns, inner));
    };
    const QString path = QString::fromLatin1(svc.path);

    // Answers one id per recipient, in recipient order. A refusal or wrong credentials fails the
    // whole call as a fault with status 500, after logging each recipient.
    if (provider == QLatin1String("FigenSoft") && op.name == QLatin1String("SmsInsert_1_N")) {
      expectChildren(op, {"Username", "Password", "SendDate", "ExpireDate", "Recepients", "Message"});
      const QDateTime send = expectDateTime(op, "SendDate");
      const QDateTime expire = expectDateTime(op, "ExpireDate");
      if (expire <= send) throw BadRequest{QStringLiteral("ExpireDate, SendDate'ten sonra olmalı")};
      const Node& rcp = need(op, "Recepients");
      for (const auto& c : rcp.children)
        if (c.name != QLatin1String("string"))
          throw BadRequest{QStringLiteral("Recepients öğeleri 'string' olmalı, gelen '%1'").arg(c.name)};
      if (rcp.children.empty()) throw BadRequest{QStringLiteral("Recepients boş")};
      // Dereferencing is sound here because expectChildren has already required Message, Username
      // and Password; the same holds for childText in every handler below.
      const QString text = *op.childText("Message");
      if (m_opts.refuse || !credentialsOk(*op.childText("Username"), *op.childText("Password"))) {
        const QString why = m_opts.refuse ? QStringLiteral("Yetersiz kredi")
                                          : QStringLiteral("Kullanıcı adı veya şifre hatalı");
        for (const auto& c : rcp.children) line({QStringLiteral("RED"), provider, why, c.text, text});
        return soapReply(v, faultEnvelope(v, false, why), 500);
      }
      QString items;
      for (const auto& c : rcp.children) items += element("string", accept(provider, c.text, text));
      return respond(QStringLiteral("<SmsInsert_1_NResult>%1</SmsInsert_1_NResult>").arg(items));
    }

    // Failures come back inside a normal response as a negative code with text, and success comes
    // back as "0" with the new id in MsgIdList. Credentials are checked before the refuse option.
    if (provider == QLatin1String("Turkcell") && op.name == QLatin1String("SendSmsTR")) {
      expectChildren(op, {"UserName", "Password", "Sender", "Phone", "MessageContent", "MsgSpecialId"});
      const QString number = *op.childText("Phone"), text = *op.childText("MessageContent");
      QString refusal;
      if (!credentialsOk(*op.childText("UserName"), *op.childText("Password")))
        refusal = QStringLiteral("-1 Kullanıcı adı veya şifre hatalı");
      else if (m_opts.refuse)
        refusal = QStringLiteral("-2 Yetersiz kredi");
      if (!refusal.isEmpty()) {
        line({QStringLiteral("RED"), provider, refusal, number, text});
        return respond(element("SendSmsTRResult", refusal));
      }
      const QString id = accept(provider, number, text);
      return respond(element("SendSmsTRResult", "0") + element("MsgIdList", id));
    }
    // A pending message gives an empty GetSmsReportResult. When the credentials fail, no query is
    // made, so the message's count does not advance.
    if (provider == QLatin1String("Turkcell") && op.name == QLatin1String("GetSmsReport")) {
      expectChildren(op, {"UserName", "Password", "Sender", "MsgIdList"});
      QString result;
      if (!credentialsOk(*op.childText("UserName"), *op.childText("Password")))
        result = QStringLiteral("-1 Kullanıcı adı veya şifre hatalı");
      else switch (query(provider, *op.childText("MsgIdList"))) {
        case Status::Unknown: result = QStringLiteral("-3 Mesaj bulunamadı"); break;
        case Status::Pending: break;
        case Status::Delivered: result = kDelivered; break;
      }
      return respond(element("GetSmsReportResult", result));
    }

    // Results take the form code|detail: "0|" plus the id on success, "-1|…" for credentials and
    // "20|7" when refusing.
    if (provider == QLatin1String("FastApi") && op.name == QLatin1String("SendSms")) {
      expectChildren(op, {"userName", "password", "sender", "phone", "messageContent", "msgSpecialId",
                          "isOtn", "headerCode", "responseType", "optionalParameters"});
      expectBoolean(op, "isOtn");
      expectInt(op, "responseType");
      const QString number = *op.childText("phone"), text = *op.childText("messageContent");
      QString refusal;
      if (!credentialsOk(*op.childText("userName"), *op.childText("password")))
        refusal = QStringLiteral("-1|Kullanici adi veya sifre hatali");
      else if (m_opts.refuse)
        refusal = QStringLiteral("20|7");
      if (!refusal.isEmpty()) {
        line({QStringLiteral("RED"), provider, refusal, number, text});
        return respond(element("SendSmsResult", refusal));
      }
      return respond(element("SendSmsResult", "0|" + accept(provider, number, text)));
    }
    // "0|" means pending and "0|1" means delivered.
    if (provider == QLatin1String("FastApi") && op.name == QLatin1String("GetStatus")) {
      expectChildren(op, {"userName", "password", "id", "responseType", "optionalParameters"});
      expectInt(op, "responseType");
      QString result;
      if (!credentialsOk(*op.childText("userName"), *op.childText("password")))
        result = QStringLiteral("-1|Kullanici adi veya sifre hatali");
      else switch (query(provider, *op.childText("id"))) {
        case Status::Unknown: result = QStringLiteral("-3|Mesaj bulunamadi"); break;
        case Status::Pending: result = QStringLiteral("0|"); break;
        case Status::Delivered: result = QStringLiteral("0|1"); break;
      }
      return respond(element("GetStatusResult", result));
    }

    // Register hands out SID-n from its own counter. SendSMS and GetMessageStatus accept only ids
    // handed out here, and sessions never expire.
    if (path == QLatin1String("/MessageServices.asmx") && op.name == QLatin1String("Register")) {
      expectChildren(op, {"Session"});
      const Node& s = need(op, "Session");
      expectChildren(s, {"AccountNumber", "UserName", "Password"});
      if (!credentialsOk(*s.childText("UserName"), *s.childText("Password"))) {
        line({QStringLiteral("RED"), provider, QStringLiteral("Register: kullanıcı adı veya şifre hatalı")});
        return respond(element("RegisterResult", QStringLiteral("Kullanıcı adı veya şifre hatalı")));
      }
      const QString sid = QStringLiteral("SID-%1").arg(m_nextSession++);
      m_sessions.insert(sid, true);
      return respond(element("RegisterResult", sid));
    }
    // Operator and Isunicode must be one of the listed values, spelled exactly.
    if (path == QLatin1String("/MessageServices.asmx") && op.name == QLatin1String("SendSMS")) {
      expectChildren(op, {"SendSMSRequest"});
      const Node& r = need(op, "SendSMSRequest");
      expectChildren(r, {"SessionID", "Operator", "GroupID", "Orginator", "ShortNumber", "Isunicode",
                         "SendDate", "DeleteDate", "MessageList"});
      expectOneOf(r, "Operator", {"Turkcell", "Avea", "Vodafone"});
      expectOneOf(r, "Isunicode", {"Yes", "No"});
      const Node& list = need(r, "MessageList");
      expectChildren(list, {"GSMList", "ContentList"});
      QStringList numbers, texts;
      // One loop reads both lists: each item must be named GSM or Content respectively and hold
      // exactly one Value child.
      for (const auto& [listName, itemName, out] :
           {std::tuple{"GSMList", "GSM", &numbers}, std::tuple{"ContentList", "Content", &texts}}) {
        for (const auto& item : need(list, listName).children) {
          if (item.name != QLatin1String(itemName))
            throw BadRequest{QStringLiteral("%1 öğeleri '%2' olmalı, gelen '%3'").arg(listName, itemName, item.name)};
          expectChildren(item, {"Value"});
          *out << *item.childText("Value");
        }
      }
      // One text may serve every number; otherwise there must be one text per number. Three
      // numbers pass with one or three texts but fail with two, and texts.value(i, texts[0]) then
      // picks the shared text.
      if (numbers.isEmpty() || texts.isEmpty() || (texts.size() != 1 && texts.size() != numbers.size()))
        throw BadRequest{QStringLiteral("MessageList: %1 numara, %2 metin").arg(numbers.size()).arg(texts.size())};
      QString refusal;
      // An unknown session and the refuse option both refuse every number, leaving Results empty
      // with the reason in Error.
      if (!m_sessions.contains(*r.childText("SessionID")))
        refusal = QStringLiteral("Geçersiz oturum");
      else if (m_opts.refuse)
        refusal = QStringLiteral("Yetersiz kredi");
      if (!refusal.isEmpty()) {
        for (int i = 0; i < numbers.size(); ++i)
          line({QStringLiteral("RED"), provider, refusal, numbers[i], texts.value(i, texts[0])});
        return respond(QStringLiteral("<SendSMSResult><Results />%1</SendSMSResult>")
                           .arg(element("Error", refusal)));
      }
      QString results;
      for (int i = 0; i < numbers.size(); ++i)
        results += QStringLiteral("<Result>%1%2</Result>")
                       .arg(element("MessageID", accept(provider, numbers[i], texts.value(i, texts[0]))),
                            element("Status", "0"));
      return respond(QStringLiteral("<SendSMSResult><Results>%1</Results>%2</SendSMSResult>")
                         .arg(results, element("Error", "0")));
    }
    // The ids are queried in order, and one unknown id fails the whole answer; the ids before it
    // have still had their queries counted.
    if (path == QLatin1String("/ReportServices.asmx") && op.name == QLatin1String("GetMessageStatus")) {
      expectChildren(op, {"MessageStatusRequest"});
      const Node& r = need(op, "MessageStatusRequest");
      expectChildren(r, {"SessionID", "MessageIDs"});
      QStringList ids;
      for (const auto& item : need(r, "MessageIDs").children) {
        if (item.name != QLatin1String("MessageID") || !item.children.empty())
          throw BadRequest{QStringLiteral("MessageIDs öğeleri metin taşıyan 'MessageID' olmalı")};
        ids << item.text;
      }
      auto failed = [&](const QString& why) {
        return respond(QStringLiteral("<GetMessageStatusResult>%1</GetMessageStatusResult>").arg(element("Error", why)));
      };
      if (!m_sessions.contains(*r.childText("SessionID"))) return failed(QStringLiteral("Geçersiz oturum"));
      QString items;
      for (const auto& id : ids) {
        const Status st = query(provider, id);
        if (st == Status::Unknown) return failed(QStringLiteral("Mesaj bulunamadı: %1").arg(id));
        const bool delivered = st == Status::Delivered;
        // A pending entry has an empty Status and DeliveredDate, while a delivered one carries
        // kDelivered and the current local time.
        items += QStringLiteral("<MessageStatus>") + element("MessageID", id) +
                 element("PhoneNumber", m_messages.value(id).number) +
                 element("Status", delivered ? kDelivered : QString()) + element("ErrorCode", "0") +
                 element("DeliveredDate", delivered ? QDateTime::currentDateTime().toString(Qt::ISODate) : QString()) +
                 QStringLiteral("</MessageStatus>");
      }
      return respond(QStringLiteral("<GetMessageStatusResult>%1<MessageStatusList>%2</MessageStatusList>"
                                    "</GetMessageStatusResult>")
                         .arg(element("Error", "0"), items));
    }

    // numbers is a single string split by splitNumbers. Success is *OK* followed by one id per
    // number, joined with commas in number order.
    if (provider == QLatin1String("TTMesaj") && op.name == QLatin1String("sendSingleSMS")) {
      expectChildren(op, {"username", "password", "numbers", "message", "origin", "sd", "ed"});
      const QString text = *op.childText("message");
      const QStringList numbers = splitNumbers(*op.childText("numbers"));
      if (numbers.isEmpty()) throw BadRequest{QStringLiteral("numbers boş")};
      QString refusal;
      if (!credentialsOk(*op.childText("username"), *op.childText("password")))
        refusal = QStringLiteral("WP:Kullanici adi veya sifre hatali");
      else if (m_opts.refuse)
        refusal = QStringLiteral("WP:Yetersiz kredi");
      if (!refusal.isEmpty()) {
        for (const auto& n : numbers) line({QStringLiteral("RED"), provider, refusal, n, text});
        return respond(element("sendSingleSMSResult", refusal));
      }
      QStringList ids;
      for (const auto& n : numbers) ids << accept(provider, n, text);
      return respond(element("sendSingleSMSResult", "*OK*" + ids.join(',')));
    }
    // An unknown id answers with plain text rather than a coded error, while pending gives an
    // empty result.
    if (provider == QLatin1String("TTMesaj") && op.name == QLatin1String("getSmsDetailFromID")) {
      expectChildren(op, {"username", "password", "msgid"});
      QString result;
      if (!credentialsOk(*op.childText("username"), *op.childText("password")))
        result = QStringLiteral("WP:Kullanici adi veya sifre hatali");
      else switch (query(provider, *op.childText("msgid"))) {
        case Status::Unknown: result = QStringLiteral("Mesaj bulunamadı"); break;
        case Status::Pending: break;
        case Status::Delivered: result = kDelivered; break;
      }
      return respond(element("getSmsDetailFromIDResult", result));
    }

    // Any operation not matched above becomes a client fault that names the operation and the
    // path.
    throw BadRequest{QStringLiteral("Sunucu '%1' işlemini tanımıyor (%2)").arg(op.name, path)};
  } catch (const BadRequest& e) {
    return clientFault(e.text);
  }
}

// Turns either a URL-encoded form or an smspack XML document into one list of number and text
// pairs. It then applies the same checks to both, in order: empty list, random failure,
// credentials, refusal. Errors are plain text with status 400 or 415; refusals and ids come back
// with status 200.
HttpReply Simulator::handleHttpPost(const HttpRequest& req) {
  const QString provider = QStringLiteral("HttpPost");
  const QString media = mediaType(req.contentType);
  struct Sms {
    QString number, text;
  };
  QList<Sms> messages;
  QString user, password;
  if (media == QLatin1String("application/x-www-form-urlencoded")) {
    QHash<QString, QString> fields;
    // Pairs split on &, and + becomes a space before percent-decoding, so "a+b" gives "a b". A
    // pair without = keeps its name with an empty value, and a repeated name keeps its last value.
    for (const QByteArray& pair : req.body.split('&')) {
      if (pair.isEmpty()) continue;
      const int eq = pair.indexOf('=');
      auto decode = [](QByteArray s) { return QString::fromUtf8(QByteArray::fromPercentEncoding(s.replace('+', ' '))); };
      fields.insert(decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    // Each of these fields must be present, even when empty, or the request fails with status 400.
    for (const char* f : {"apiNo", "user", "pass", "mesaj", "numaralar", "baslik"}) {
      if (!fields.contains(QLatin1String(f))) {
        line({QStringLiteral("HATA"), provider, QStringLiteral("form alanı yok: %1").arg(f)});
        return textReply(400, QStringLiteral("HATA 10: %1 alanı eksik").arg(f));
      }
    }
    if (fields.value("apiNo") != QLatin1String("1")) {
      line({QStringLiteral("HATA"), provider, QStringLiteral("apiNo '%1'").arg(fields.value("apiNo"))});
      return textReply(400, QStringLiteral("HATA 11: apiNo geçersiz"));
    }
    user = fields.value("user");
    password = fields.value("pass");
    // A form carries one text, which is sent to every number.
    for (const auto& n : splitNumbers(fields.value("numaralar"))) messages.append({n, fields.value("mesaj")});
  } else if (media == QLatin1String("text/xml") || media == QLatin1String("application/xml")) {
    QString error;
    auto root = parseXml(req.body, &error);
    // The root must be smspack. The credentials come from its ka and pwd attributes and are empty
    // when those are absent.
    if (root && root->name != QLatin1String("smspack")) error = QStringLiteral("kök öğe smspack değil: %1").arg(root->name);
    if (!root || !error.isEmpty()) {
      line({QStringLiteral("HATA"), provider, error});
      return textReply(400, QStringLiteral("HATA 12: %1").arg(error));
    }
    user = root->attribute("ka").value_or(QString());
    password = root->attribute("pwd").value_or(QString());
    // Every child of the root must be a mesaj holding metin and nums, so each mesaj carries its
    // own text for its own numbers.
    for (const auto& m : root->children) {
      if (m.name != QLatin1String("mesaj") || !m.child("metin") || !m.child("nums")) {
        line({QStringLiteral("HATA"), provider, QStringLiteral("mesaj öğesi metin ve nums taşımalı")});
        return textReply(400, QStringLiteral("HATA 13: mesaj öğesi metin ve nums taşımalı"));
      }
      for (const auto& n : splitNumbers(*m.childText("nums"))) messages.append({n, *m.childText("metin")});
    }
  } else {
    line({QStringLiteral("HATA"), provider, QStringLiteral("içerik türü %1").arg(QString::fromLatin1(req.contentType))});
    return textReply(415, QStringLiteral("HATA 14: desteklenmeyen içerik türü"));
  }
  // A list with no numbers is refused before the failure roll, so it never uses up a roll of the
  // generator.
  if (messages.isEmpty()) {
    line({QStringLiteral("HATA"), provider, QStringLiteral("numara yok")});
    return textReply(400, QStringLiteral("HATA 15: numara yok"));
  }
  if (rollFailure()) {
    line({QStringLiteral("HATA"), provider, QStringLiteral("benzetilmiş sunucu hatası")});
    return textReply(500, QStringLiteral("Sunucu hatası (benzetim)"));
  }
  QString refusal;
  if (!credentialsOk(user, password)) refusal = QStringLiteral("HATA 20: Kullanıcı adı veya şifre hatalı");
  else if (m_opts.refuse) refusal = QStringLiteral("HATA 21: Yetersiz kredi");
  if (!refusal.isEmpty()) {
    for (const auto& m : messages) line({QStringLiteral("RED"), provider, refusal, m.number, m.text});
    return textReply(200, refusal);
  }
  // Success answers with the new ids joined by commas, in the order the numbers came.
  QStringList ids;
  for (const auto& m : messages) ids << accept(provider, m.number, m.text);
  return textReply(200, ids.join(','));
}

}  // namespace sim
