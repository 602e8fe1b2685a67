// One Dataport SendSMS envelope built and one SendSMS reply read, without the network: the
// binding's own cost per message.
#include <benchmark/benchmark.h>

#include <QXmlStreamReader>

#include "gateways/dataport/DataportService.h"
#include "gateways/soap/SoapService.h"

namespace {

// A canned SendSMS reply with one Result (MessageID 123456789, Status OK) and Error 0; every
// iteration parses this in-memory copy, so the reply side costs no I/O.
const QByteArray kReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><SendSMSResponse "
    "xmlns=\"http://api.dataport.invalid/\"><SendSMSResult><Results><Result><MessageID>"
    "123456789</MessageID><Status>OK</Status></Result></Results><Error>0</Error>"
    "</SendSMSResult></SendSMSResponse></soap:Body></soap:Envelope>";

// The function-local static builds the service description once, on the first call, and all three
// benchmarks share it, so building it is never inside a timed loop.
const SoapServiceInfo& messageServices() {
  // Built-in addresses only: no settings file is read.
  static const SoapServiceInfo svc = soap::messageServicesInfo();
  return svc;
}

// Fills every field of one SendSMS request with one recipient and one text, then serialises the
// request into a complete envelope for the given operation. The returned bytes are what the
// benchmark keeps.
QByteArray buildSendSms(const SoapServiceInfo& svc, const soap::OperationInfo& op) {
  dataport::SendSMSRequest request;
  request.SessionID.set(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
  request.Operator.set(dataport::Operators::Vodafone);
  request.GroupID.set(QStringLiteral("0"));
  request.Orginator.set(QStringLiteral("OTEL"));
  request.ShortNumber.set(QStringLiteral("3434"));
  request.Isunicode.set(dataport::Unicode::No);
  request.SendDate.set(QString());
  request.DeleteDate.set(QString());
  // make() creates the message list on the request, and the list is filled through the returned
  // reference.
  auto& list = request.MessageList.make();
  list.GSMList.append().Value.set(QStringLiteral("905321112233"));
  // The text holds letters outside ASCII, so encoding such characters is part of the measured
  // cost.
  list.ContentList.append().Value.set(
      QStringLiteral("Sayın misafirimiz, uçuşunuz yarın 10:30'da. Transferiniz 07:30'da "
                     "otel girişinde olacaktır. İyi yolculuklar dileriz."));
  return soap::buildEnvelope(svc, op, {&request});
}

// readReply hands the result element to the callback, and response.readElement fills the typed
// response from it.
QString readSendSms(const SoapServiceInfo& svc, const soap::OperationInfo& op) {
  dataport::SendMessageResponse response;
  soap::readReply(kReply, svc, op, [&](QXmlStreamReader& r) { response.readElement(r); });
  // front() needs at least one Result to have been read; with kReply it gives "123456789".
  // Returning the ID keeps the parse observable, so DoNotOptimize can hold it.
  return response.Results.items().front()->MessageID.value();
}

// Times both directions in one iteration. The two benchmarks below time each half alone, so their
// sum can be set against this one.
void BM_DataportSendSmsEnvelopeAndReply(benchmark::State& state) {
  const SoapServiceInfo& svc = messageServices();
  // The operation is looked up by name once, outside the loop, so the lookup is not timed.
  const soap::OperationInfo& op = svc.operation(QStringLiteral("SendSMS"));
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildSendSms(svc, op));
    benchmark::DoNotOptimize(readSendSms(svc, op));
  }
}
BENCHMARK(BM_DataportSendSmsEnvelopeAndReply);

void BM_DataportSendSmsEnvelope(benchmark::State& state) {
  const SoapServiceInfo& svc = messageServices();
  const soap::OperationInfo& op = svc.operation(QStringLiteral("SendSMS"));
  for (auto _ : state) benchmark::DoNotOptimize(buildSendSms(svc, op));
}
BENCHMARK(BM_DataportSendSmsEnvelope);

void BM_DataportSendSmsReply(benchmark::State& state) {
  const SoapServiceInfo& svc = messageServices();
  const soap::OperationInfo& op = svc.operation(QStringLiteral("SendSMS"));
  for (auto _ : state) benchmark::DoNotOptimize(readSendSms(svc, op));
}
BENCHMARK(BM_DataportSendSmsReply);

}  // namespace

BENCHMARK_MAIN();
