/*
 * Runs SMSDurumKontrol through the SendTest fixture against a fake SOAP server for each provider.
 * The tests check which SMS rows are asked about, the shape of each request, and what lands in
 * OPERATORSMSRESULT. Each test first calls start with a Setup choosing firma and yeni, then
 * inserts rows with sentRow, then sets the server handler. Handlers build their replies from the
 * id in the request body, so each stored result can be traced back to its row.
 */
#include <atomic>

#include "SendFixture.h"
#include "data/EException.h"

namespace {

struct Eligible {
  int first, second;
};

}  // namespace

class StatusCheckTest : public SendTest {
 protected:
  // Sent rows of the last day with an operator id and no result: the ones to ask about.
  int sentRow(const QString& opId, const QString& age = "-1 hours", const QVariant& result = QVariant(),
              int durum = 1) {
    // SQLite works out GTARIH from local time plus the age modifier. For example, "-25 hours" puts
    // a row outside the one-day window of the status query.
    sql("INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSID, OPERATORSMSRESULT, GTARIH) "
        "VALUES ('5', 'm', ?, ?, ?, datetime('now','localtime', ?))",
        {durum, opId, result, age});
    // The new row's id is taken as MAX(ID), so rows must get increasing ids.
    return count("SELECT MAX(ID) FROM SMS");
  }
  // Rows that must never be asked about.
  void ineligibleRows() {
    // Too old.
    sentRow("OLD", "-25 hours");
    // Has no operator id.
    sentRow("");
    // Already has a result.
    sentRow("DONE", "-1 hours", "iletildi");
    // DURUM 0, so the row was never sent.
    sentRow("UNSENT", "-1 hours", QVariant(), 0);
  }
  QString result(int id) { return row(id)["OPERATORSMSRESULT"].toString(); }
  // Tells a NULL result apart from an empty one, which result() would turn into "" in both cases.
  bool hasResult(int id) { return !row(id)["OPERATORSMSRESULT"].isNull(); }
};

TEST_F(StatusCheckTest, fastApi_asksEligibleRowsOnceAndStoresStatusField) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  ineligibleRows();
  const int a = sentRow("A1");
  const int b = sentRow("B2");
  const int c = sentRow("C3");
  server.setHandler([](const RecordedRequest& r) {
    const QString id = *xmlText(r.body, "id");
    // These replies trace fastApiStatus: "0|12|ek" is stored as "12", "0;5" as "5", and "hata var"
    // is stored whole.
    const std::string reply = id == "A1" ? "0|12|ek" : id == "B2" ? "0;5" : "hata var";
    return soap11(kTempuri, soapOperation(r), "<GetStatusResult>" + reply + "</GetStatusResult>");
  });

  sender->SMSDurumKontrol();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.path, "/FastApi.asmx");
    EXPECT_EQ(soapOperation(r), "GetStatus");
    EXPECT_EQ(xmlText(r.body, "userName"), "otel");
    EXPECT_EQ(xmlText(r.body, "password"), "gizli");
    EXPECT_EQ(xmlText(r.body, "responseType"), "1");
    EXPECT_EQ(xmlText(r.body, "optionalParameters"), "");
  }
  EXPECT_EQ(result(a), "12");
  EXPECT_EQ(result(b), "5");
  EXPECT_EQ(result(c), "hata var");
  EXPECT_TRUE(op.messages.isEmpty());

  // Answered rows are not asked again.
  server.clearRequests();
  // The stored results take these rows out of the query, so a second pass sends nothing.
  sender->SMSDurumKontrol();
  EXPECT_EQ(server.requestCount(), 0u);
}

// Firma "2" with yeni "0" selects Turkcell, and its status requests carry UserName and Sender.
TEST_F(StatusCheckTest, turkcell_usesBuiltInEndpointAndOneRequestShape) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "0";
  start(s);
  ineligibleRows();
  const int a = sentRow("T1");
  const int b = sentRow("T2");
  server.setHandler([](const RecordedRequest& r) {
    const std::string id = xmlText(r.body, "MsgIdList")->toStdString();
    return soap12(kTempuri, soapOperation(r),
                  "<GetSmsReportResult>Iletildi-" + id + "</GetSmsReportResult>"
                  "<TurkcellMsgIdReportList>x</TurkcellMsgIdReportList>");
  });

  sender->SMSDurumKontrol();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/TurkcellFastSms101125C.asmx");  // not the send address
  EXPECT_EQ(soapOperation(reqs[0]), "GetSmsReport");
  EXPECT_EQ(xmlText(reqs[1].body, "UserName"), "otel");
  EXPECT_EQ(xmlText(reqs[1].body, "Sender"), "OTEL");
  EXPECT_EQ(result(a), "Iletildi-T1");
  EXPECT_EQ(result(b), "Iletildi-T2");
}

// DataPort makes four requests for the two rows, and the second one goes to /ReportServices.asmx.
// When a reply has no status list, the Error text is stored as the result, as with D2.
TEST_F(StatusCheckTest, dataport_storesStatusOrErrorText) {
  SendTest::Setup s;
  s.firma = "DataPort";
  start(s);
  ineligibleRows();
  const int a = sentRow("D1");
  const int b = sentRow("D2");
  server.setHandler([](const RecordedRequest& r) {
    const std::string op = soapOperation(r);
    if (op == "Register")
      return soap11(kDataportNs, op, "<RegisterResult>S</RegisterResult>");
    if (xmlText(r.body, "MessageID") == "D1")
      return soap11(kDataportNs, op,
                    "<GetMessageStatusResult><Error>0</Error><MessageStatusList><MessageStatus>"
                    "<MessageID>D1</MessageID><Status>İletildi</Status></MessageStatus>"
                    "</MessageStatusList></GetMessageStatusResult>");
    return soap11(kDataportNs, op, "<GetMessageStatusResult><Error>Yetkisiz</Error></GetMessageStatusResult>");
  });

  sender->SMSDurumKontrol();

  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_EQ(server.requests()[1].path, "/ReportServices.asmx");
  EXPECT_EQ(result(a), "İletildi");
  EXPECT_EQ(result(b), "Yetkisiz");
}

// A SOAP fault on one row ends the pass. Rows answered before it keep their results, while the
// failing row and all later ones stay NULL for a later pass. The fault text is shown once.
TEST_F(StatusCheckTest, thirdOfFiveFails_firstTwoKeptRestWait) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  int ids[5];
  for (int i = 0; i < 5; ++i)
    ids[i] = sentRow("M" + QString::number(i));
  std::atomic<int> n{0};
  server.setHandler([&n](const RecordedRequest& r) {
    // n counts requests across the pass, so this is true only for the third request.
    if (n++ == 2)
      return soapFault("Gecersiz mesaj");
    return soap11(kTempuri, soapOperation(r), "<GetStatusResult>0|1</GetStatusResult>");
  });

  sender->SMSDurumKontrol();

  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_EQ(result(ids[0]), "1");
  EXPECT_EQ(result(ids[1]), "1");
  for (int i = 2; i < 5; ++i)
    EXPECT_FALSE(hasResult(ids[i])) << i;
  EXPECT_EQ(op.messages, QStringList{"Gecersiz mesaj"});
}

// For these firma values nothing is queried. The SMS table is dropped, so any query would throw.
// Each round gets a fresh folder, and sender and dm are reset so that the next start begins clean.
TEST_F(StatusCheckTest, otherProviders_doNothing) {
  for (const char* firma : {"1", "3", "4", "dataport", "ttmesaj", "TTMESAJ"}) {
    SCOPED_TRACE(firma);
    ScopedExeDir round;
    SendTest::Setup s;
    s.firma = firma;
    start(s);
    sentRow("X1");
    sql("DROP TABLE SMS");  // not even the query runs
    EXPECT_NO_THROW(sender->SMSDurumKontrol());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(op.messages.isEmpty());
    sender.reset();
    dm.reset();
  }
}

// With only ineligible rows there is no request and no message.
TEST_F(StatusCheckTest, noRows_noCallNoBox) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  ineligibleRows();
  sender->SMSDurumKontrol();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_TRUE(op.messages.isEmpty());

  // Between passes another program widens the table and adds a row to ask about.
  QStringList widen;
  // Forty added columns plus a row with a value in the last one. The next pass must read the
  // widened table from its current shape and ask about W1 exactly once.
  for (int i = 0; i < 40; ++i)
    widen << QString("ALTER TABLE SMS ADD COLUMN EK%1 nvarchar(30)").arg(i);
  widen << "INSERT INTO SMS (TEL, MESAJ, DURUM, OPERATORSMSID, GTARIH, EK39) "
           "VALUES ('5', 'm', 1, 'W1', datetime('now','localtime','-1 hours'), 'son')";
  runAsOtherProgram(QFileInfo(iniPath()).dir().filePath("q.db"), widen);
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kTempuri, soapOperation(r), "<GetStatusResult>0|4</GetStatusResult>");
  });
  sender->SMSDurumKontrol();
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM SMS WHERE OPERATORSMSRESULT='4'"), 1);
}

// A failing query leaves SMSDurumKontrol as an EException instead of showing a message.
TEST_F(StatusCheckTest, queryFailure_reachesTheCaller) {
  SendTest::Setup s;
  s.firma = "DataPort";
  start(s);
  sql("DROP TABLE SMS");
  EXPECT_THROW(sender->SMSDurumKontrol(), EException);
  EXPECT_TRUE(op.messages.isEmpty());
}

// Once SMSGONDERILDI exists it replaces DURUM in the row test. The flagged row has DURUM 0 yet is
// asked about, while the DURUM 1 row with a NULL flag is skipped.
TEST_F(StatusCheckTest, tableWithSmsGonderildi_usesThatColumn) {
  SendTest::Setup s;
  s.firma = "2";
  s.yeni = "1";
  start(s);
  sql("ALTER TABLE SMS ADD SMSGONDERILDI int");
  const int flagged = sentRow("G1", "-1 hours", QVariant(), 0);
  sql("UPDATE SMS SET SMSGONDERILDI=1 WHERE ID=?", {flagged});
  const int onlyDurum = sentRow("G2");  // DURUM 1 but SMSGONDERILDI NULL
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kTempuri, soapOperation(r), "<GetStatusResult>0|4</GetStatusResult>");
  });

  sender->SMSDurumKontrol();

  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(result(flagged), "4");
  EXPECT_FALSE(hasResult(onlyDurum));
}

// A TTMesaj reply is stored whole and not split the way FastApi replies are.
TEST_F(StatusCheckTest, ttMesaj_storesDetailUnchanged) {
  SendTest::Setup s;
  s.firma = "TTMesaj";
  start(s);
  ineligibleRows();
  const int a = sentRow("55");
  server.setHandler([](const RecordedRequest& r) {
    return soap11(kTempuri, soapOperation(r),
                  "<getSmsDetailFromIDResult>0|Iletildi|2026</getSmsDetailFromIDResult>");
  });

  sender->SMSDurumKontrol();

  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(soapOperation(reqs[0]), "getSmsDetailFromID");
  EXPECT_EQ(xmlText(reqs[0].body, "msgid"), "55");
  EXPECT_EQ(result(a), "0|Iletildi|2026");
}
