// libFuzzer target: arbitrary bytes as the reply of every kind of result the binding reads
// (text, object with arrays, array result, raw XML, the SOAP 1.2 response object). Errors are
// expected; crashes, hangs and unbounded memory are not.
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>

#include "gateways/dataport/DataportReport.h"
#include "gateways/dataport/DataportService.h"
#include "gateways/fastapi/FastApi.h"
#include "gateways/soap/SoapService.h"
#include "gateways/ttmesaj/ttmesaj.h"
#include "gateways/turkcell/TurkcellFastSms101125C.h"

namespace {

// Each member is one service description. Each is built only once, because the fuzz entry point
// holds this struct as a function-local static.
struct Services {
  SoapServiceInfo dataport = soap::messageServicesInfo();
  SoapServiceInfo report = soap::reportServicesInfo();
  SoapServiceInfo fastApi = soap::fastApiInfo();
  SoapServiceInfo ttmesaj = soap::service1Info();
  SoapServiceInfo turkcell = soap::turkcellInfo();
};

// Runs one parse and swallows EException, which is the expected outcome for malformed bytes. Any
// other exception escapes, ends in std::terminate, and libFuzzer reports it.
template <class F>
void guarded(F&& f) {
  try {
    f();
  } catch (const EException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Services s;
  // fromRawData wraps the fuzzer's buffer without copying it. body is valid only during this call,
  // and nothing may keep it afterwards.
  const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                  qsizetype(size));
  // Each block feeds the same bytes to a different result shape. Each has its own guard, so an
  // error in one block does not skip the blocks after it.
  guarded([&] {
    dataport::SendMessageResponse m;
    soap::readReply(body, s.dataport, s.dataport.operation(QStringLiteral("SendSMS")),
                    [&](QXmlStreamReader& r) { m.readElement(r); });
  });
  guarded([&] {
    dataport::MessageStatusResponse m;
    soap::readReply(body, s.report, s.report.operation(QStringLiteral("GetMessageStatus")),
                    [&](QXmlStreamReader& r) { m.readElement(r); });
  });
  guarded([&] {
    // A plain text result: the callback reads the GetStatusResult element as a string.
    SoapString text(nullptr, u"GetStatusResult");
    soap::readReply(body, s.fastApi, s.fastApi.operation(QStringLiteral("GetStatus")),
                    [&](QXmlStreamReader& r) { text.read(r); });
  });
  guarded([&] {
    const auto& op = s.ttmesaj.operation(QStringLiteral("getSmsDetailFromIDList"));
    // An array result whose element name and item name come from the operation's description
    // rather than from this file.
    SoapArray<ttmesaj::Sms> list(nullptr, op.resultElement, op.resultItemName);
    soap::readReply(body, s.ttmesaj, op, [&](QXmlStreamReader& r) { list.read(r); });
  });
  guarded([&] {
    ttmesaj::reportSmsSummaryResult m;
    soap::readReply(body, s.ttmesaj, s.ttmesaj.operation(QStringLiteral("reportSmsSummary")),
                    [&](QXmlStreamReader& r) { m.readElement(r); });
  });
  guarded([&] {
    turkcell::SendSmsTRResponse m;
    soap::readReply(body, s.turkcell, s.turkcell.operation(QStringLiteral("SendSmsTR")),
                    [&](QXmlStreamReader& r) { m.readElement(r); });
  });
  // libFuzzer requires 0 from this function; other return values are reserved.
  return 0;
}
