#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Single-byte Turkish code pages and charset names, decoded by our own tables: a Qt built
// without ICU (the Windows build) knows neither Windows-1254 nor ISO-8859-9, and both are
// what Turkish servers and Turkish Windows files use.
namespace textcodec {

// Windows-1254. Bytes the code page leaves undefined map to the C1 control of the same
// number, as Windows does, so every byte survives a round trip.
QString decodeCp1254(QByteArrayView bytes);
// Empty when some character has no byte in the code page.
std::optional<QByteArray> encodeCp1254(const QString& text);

// ISO-8859-9 (Latin-5): Latin-1 with the six Turkish letters in place of Icelandic ones.
QString decodeLatin5(QByteArrayView bytes);

// True when the bytes are valid UTF-8.
bool isUtf8(QByteArrayView bytes);

// Decodes bytes by a charset name as it appears in a Content-Type header or an XML
// declaration ("utf-8", "windows-1254", "ISO-8859-9", "latin5", ...; case and quotes do not
// matter). Empty when the name is not known here; the caller decides what to fall back to.
std::optional<QString> decode(QByteArrayView charset, QByteArrayView bytes);

// The charset parameter of a Content-Type value, without quotes; empty when there is none.
QByteArray charsetOf(QByteArrayView contentType);

}  // namespace textcodec
