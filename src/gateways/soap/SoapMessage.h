#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <type_traits>
#include <vector>

#include "gateways/soap/SoapXmlWriter.h"

class QXmlStreamReader;
class SoapMessage;

// Message objects of the SOAP services. A message type is a class derived from SoapMessage
// whose fields are members declared in wire order; each field registers itself with its owner
// when constructed, so the declaration is the whole description:
//
//   class Session final : public SoapMessage {
//    public:
//     Session() : SoapMessage(u"Session") {}
//     SoapString AccountNumber{this, u"AccountNumber"};
//     SoapString UserName{this, u"UserName"};
//   };
//
// Names are UTF-16 literals (u"...") kept by reference: they must be static.
// Message objects own what their object and array fields hold; they are neither copied nor
// moved (fields point back at their owner).

namespace soap {

enum class FieldKind {
  Optional,     // written only once its setter was called (even with an empty value)
  Required,     // always written; 0 / the first enumeration value when never assigned
  TextContent,  // the text of the type's own element (the type has no child elements)
  Unqualified,  // optional, written without a namespace
  RawXml,       // reply-only: the XML fragment as received
};

// An enumeration's declared names and wire names, by ordinal.
struct EnumInfo {
  const char16_t* typeName;
  std::vector<const char16_t*> names;
  std::vector<const char16_t*> wireNames;
};
// Specialised once per enumeration (SOAP_ENUM_DECLARE in its header, SOAP_ENUM_DEFINE in a .cpp).
template <class E>
const EnumInfo& enumInfo();

// Value encodings. Pure functions; the decoders set *ok to false on text they cannot read.
QString encodeBool(bool v);
bool decodeBool(QStringView text, bool* ok);
QString encodeInt(qint64 v);
qint64 decodeInt(QStringView text, bool* ok);
// Local time with milliseconds and the UTC offset as "+hh:mm" / "-hh:mm", or "Z" at offset 0.
QString encodeDateTime(const QDateTime& v);
QDateTime decodeDateTime(QStringView text, bool* ok);
QString encodeBytes(const QByteArray& v);
QByteArray decodeBytes(QStringView text, bool* ok);
QString encodeEnum(const EnumInfo& info, int ordinal);
int decodeEnum(const EnumInfo& info, QStringView text, bool* ok);

}  // namespace soap

// One declared field. Fields made without an owner (owner nullptr) serve as result readers.
class SoapField {
 public:
  SoapField(SoapMessage* owner, QStringView wireName, soap::FieldKind kind);
  virtual ~SoapField() = default;
  SoapField(const SoapField&) = delete;
  SoapField& operator=(const SoapField&) = delete;

  QStringView wireName() const { return m_wireName; }
  soap::FieldKind kind() const { return m_kind; }
  // The presence flag: set by the setter or when the element was read. Never cleared.
  bool isSet() const { return m_present; }
  bool shouldWrite() const;
  // The item element name of an array field, else empty.
  virtual QStringView itemName() const { return {}; }
  virtual QString typeName() const = 0;

  // Writes the field's element (in ns unless unqualified), or nothing when it is not written.
  void write(SoapXmlWriter& w) const;
  // Reader is at the field's start element; consumes through its end element.
  virtual void read(QXmlStreamReader& r) = 0;

 protected:
  // Writes what goes inside the element (text or children).
  virtual void writeContent(SoapXmlWriter& w) const = 0;
  void markSet() { m_present = true; }
  // The element's text; child elements are skipped. Marks the field set.
  QString readText(QXmlStreamReader& r);
  [[noreturn]] void badValue(QXmlStreamReader& r, QStringView text) const;

 private:
  QStringView m_wireName;
  soap::FieldKind m_kind;
  bool m_present = false;
};

class SoapMessage {
 public:
  explicit SoapMessage(QStringView typeName) : m_typeName(typeName) { m_fields.reserve(8); }
  virtual ~SoapMessage() = default;
  SoapMessage(const SoapMessage&) = delete;
  SoapMessage& operator=(const SoapMessage&) = delete;

  QStringView typeName() const { return m_typeName; }
  const std::vector<SoapField*>& fields() const { return m_fields; }
  SoapField* field(QStringView wireName) const;

  // Writes <elementName> with the written fields inside, in declared order. The element goes
  // into the namespace in scope (the writers put the service namespace in scope as default).
  void writeElement(SoapXmlWriter& w, const QString& elementName) const;
  // The element's content: the text content, or the written fields in declared order.
  void writeContent(SoapXmlWriter& w) const;
  // Reader is at this object's element; fills fields from matching children (by local name),
  // skips unknown ones, consumes through the end element.
  void readElement(QXmlStreamReader& r);

 private:
  friend class SoapField;
  QStringView m_typeName;
  std::vector<SoapField*> m_fields;
};

// A scalar field: Codec gives value_type, encode and decode.
template <class Codec>
class SoapValueField : public SoapField {
 public:
  using value_type = typename Codec::value_type;
  SoapValueField(SoapMessage* owner, QStringView wireName,
                 soap::FieldKind kind = soap::FieldKind::Optional)
      : SoapField(owner, wireName, kind) {}

  // Stores v and sets the presence flag, whatever v is.
  void set(const value_type& v) {
    m_value = v;
    markSet();
  }
  const value_type& value() const { return m_value; }
  QString typeName() const override { return Codec::typeName(); }

  void read(QXmlStreamReader& r) override {
    QString text = readText(r);
    if constexpr (std::is_same_v<value_type, QString>) {
      m_value = std::move(text);
    } else {
      bool ok = true;
      value_type v = Codec::decode(text, &ok);
      if (!ok) badValue(r, text);
      m_value = std::move(v);
    }
  }

 protected:
  void writeContent(SoapXmlWriter& w) const override;

 private:
  value_type m_value{};
};

namespace soap {
struct StringCodec {
  using value_type = QString;
  static QString typeName() { return QStringLiteral("string"); }
  static QString encode(const QString& v) { return v; }
  static QString decode(QStringView t, bool*) { return t.toString(); }
};
struct IntCodec {
  using value_type = int;
  static QString typeName() { return QStringLiteral("int"); }
  static QString encode(int v) { return encodeInt(v); }
  static int decode(QStringView t, bool* ok);
};
struct BoolCodec {
  using value_type = bool;
  static QString typeName() { return QStringLiteral("boolean"); }
  static QString encode(bool v) { return encodeBool(v); }
  static bool decode(QStringView t, bool* ok) { return decodeBool(t, ok); }
};
struct DateTimeCodec {
  using value_type = QDateTime;
  static QString typeName() { return QStringLiteral("dateTime"); }
  static QString encode(const QDateTime& v) { return encodeDateTime(v); }
  static QDateTime decode(QStringView t, bool* ok) { return decodeDateTime(t, ok); }
};
struct BytesCodec {
  using value_type = QByteArray;
  static QString typeName() { return QStringLiteral("base64Binary"); }
  static QString encode(const QByteArray& v) { return encodeBytes(v); }
  static QByteArray decode(QStringView t, bool* ok) { return decodeBytes(t, ok); }
};
template <class E>
struct EnumCodec {
  using value_type = E;
  static QString typeName() { return QString::fromUtf16(enumInfo<E>().typeName); }
  static QString encode(E v) { return encodeEnum(enumInfo<E>(), int(v)); }
  static E decode(QStringView t, bool* ok) { return E(decodeEnum(enumInfo<E>(), t, ok)); }
};
// Writes text as the element content (shared by all scalar fields).
void writeText(SoapXmlWriter& w, const QString& text);
}  // namespace soap

template <class Codec>
void SoapValueField<Codec>::writeContent(SoapXmlWriter& w) const {
  soap::writeText(w, Codec::encode(m_value));
}

using SoapString = SoapValueField<soap::StringCodec>;
using SoapInt = SoapValueField<soap::IntCodec>;
using SoapBool = SoapValueField<soap::BoolCodec>;
using SoapDateTime = SoapValueField<soap::DateTimeCodec>;
using SoapBytes = SoapValueField<soap::BytesCodec>;
template <class E>
using SoapEnum = SoapValueField<soap::EnumCodec<E>>;

// The text content of a type's own element (Dataport MessageID, CancelID).
class SoapText final : public SoapField {
 public:
  explicit SoapText(SoapMessage* owner) : SoapField(owner, {}, soap::FieldKind::TextContent) {}
  void set(const QString& v) {
    m_value = v;
    markSet();
  }
  const QString& value() const { return m_value; }
  QString typeName() const override { return QStringLiteral("string"); }
  void read(QXmlStreamReader& r) override;
  // Written by the owner in place of child elements, when set.
  void writeTextContent(SoapXmlWriter& w) const;
  // Called by the owner with the element's character data.
  void appendText(QStringView text) {
    m_value += text;
    markSet();
  }

 protected:
  void writeContent(SoapXmlWriter& w) const override;

 private:
  QString m_value;
};

// Reply-only: the element's XML fragment as received (its children, re-serialised).
class SoapRawXml final : public SoapField {
 public:
  SoapRawXml(SoapMessage* owner, QStringView wireName)
      : SoapField(owner, wireName, soap::FieldKind::RawXml) {}
  const QString& value() const { return m_value; }
  QString typeName() const override { return QStringLiteral("xml"); }
  void read(QXmlStreamReader& r) override;

 protected:
  void writeContent(SoapXmlWriter&) const override {}

 private:
  QString m_value;
};

// An optional message object held and owned by its field.
template <class T>
class SoapObject final : public SoapField {
 public:
  SoapObject(SoapMessage* owner, QStringView wireName)
      : SoapField(owner, wireName, soap::FieldKind::Optional) {}
  void set(std::unique_ptr<T> v) {
    m_value = std::move(v);
    markSet();
  }
  // Makes a fresh object, stores it and returns it for filling.
  T& make() {
    set(std::make_unique<T>());
    return *m_value;
  }
  T* get() const { return m_value.get(); }
  std::unique_ptr<T> take() { return std::move(m_value); }
  QString typeName() const override { return T().typeName().toString(); }
  void read(QXmlStreamReader& r) override {
    auto v = std::make_unique<T>();
    v->readElement(r);
    set(std::move(v));
  }

 protected:
  void writeContent(SoapXmlWriter& w) const override;

 private:
  std::unique_ptr<T> m_value;
};

// Base of the array fields: an element with one child per item, named by the item name.
class SoapArrayBase : public SoapField {
 public:
  SoapArrayBase(SoapMessage* owner, QStringView wireName, QStringView itemName)
      : SoapField(owner, wireName, soap::FieldKind::Optional), m_itemName(itemName) {}
  QStringView itemName() const override { return m_itemName; }
  void read(QXmlStreamReader& r) override;
  // Sets the presence flag for an array with no items.
  void setEmpty() { markSet(); }

 protected:
  virtual void readItem(QXmlStreamReader& r) = 0;

 private:
  QStringView m_itemName;
};

template <class T>
class SoapArray final : public SoapArrayBase {
 public:
  using SoapArrayBase::SoapArrayBase;
  // Appends a fresh item and returns it for filling; sets the presence flag.
  T& append() {
    m_items.push_back(std::make_unique<T>());
    markSet();
    return *m_items.back();
  }
  const std::vector<std::unique_ptr<T>>& items() const { return m_items; }
  std::vector<std::unique_ptr<T>> take() { return std::move(m_items); }
  QString typeName() const override { return QStringLiteral("ArrayOf") + T().typeName().toString(); }

 protected:
  void readItem(QXmlStreamReader& r) override { append().readElement(r); }
  void writeContent(SoapXmlWriter& w) const override {
    const QString item = itemName().toString();
    for (const auto& it : m_items) it->writeElement(w, item);
  }

 private:
  std::vector<std::unique_ptr<T>> m_items;
};

// An array of strings (ArrayOfString).
class SoapStringArray final : public SoapArrayBase {
 public:
  using SoapArrayBase::SoapArrayBase;
  void set(const QStringList& v) {
    m_items = v;
    markSet();
  }
  const QStringList& value() const { return m_items; }
  QString typeName() const override { return QStringLiteral("ArrayOfString"); }

 protected:
  void readItem(QXmlStreamReader& r) override;
  void writeContent(SoapXmlWriter& w) const override;

 private:
  QStringList m_items;
};

template <class T>
void SoapObject<T>::writeContent(SoapXmlWriter& w) const {
  // The element itself is written by SoapField::write; an unset object inside a set field
  // is written empty.
  if (m_value) m_value->writeContent(w);
}
