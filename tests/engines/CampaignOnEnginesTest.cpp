// A campaign on both engines: urgent kinds go first, an urgent row queued in the middle of a
// long batch is the next one sent, and the pace between rows is the hotel's setting.
#include "EngineFixture.h"
#include "settings/Settings.h"

namespace {

// Runs the program's sender in-process on the hotel tables, one row kind per queued row, and
// checks the order and pace of the sending on each engine.
class CampaignOnEngines : public EngineTest {
 protected:
  // Only a set-up that was not skipped sets op.down, so a skipped test never touches the operator.
  void SetUp() override {
    if (setUpProgramOnHotelTables())
      op.down = true;
  }
  // Queues a row with DURUM 0 and the given SMSTUR, and returns the new row's ID so a test can
  // look up its flag later.
  int addKind(const QString& text, const QVariant& kind) {
    return int(db->insert("INSERT INTO SMS (TEL, MESAJ, DURUM, SMSTUR) VALUES ('05321110000', ?, 0, ?)",
                          {text, kind}));
  }
  void setSetting(const IniKey& key, const QString& value) { WriteIniValue(iniPath(), key, value); }
};

TEST_P(CampaignOnEngines, listedKindsGoFirstInTheListsOrder_theRestInQueueOrder) {
  // The list has spaces, a star and a repeated entry; the expected order below shows that entries
  // are trimmed, that "Uçuş-Hatırlatma" matches "UÇUŞ*" and that the second "checkin" adds
  // nothing.
  setSetting(ini::OncelikliMesajTurleri, QStringLiteral(" checkin , UÇUŞ* ,checkin"));
  addKind("kampanya 1", QStringLiteral("KAMPANYA"));
  addKind("uçuş hatırlatma", QStringLiteral("Uçuş-Hatırlatma"));
  // A null string variant stores SMSTUR as NULL; such a row counts with the unlisted ones.
  addKind("türsüz", QVariant(QMetaType::fromType<QString>()));
  addKind("giriş", QStringLiteral("CHECKİN"));
  addKind("kampanya 2", QStringLiteral("KAMPANYA"));
  addKind("giriş 2", QStringLiteral("Check In"));

  sender->TimerSMSTimer();

  // "CHECKİN" and "Check In" both match "checkin" and keep their queue order; "türsüz" stays
  // between the two campaign rows, where it was queued.
  EXPECT_EQ(sim->received(), (QStringList{"giriş", "giriş 2", "uçuş hatırlatma", "kampanya 1", "türsüz",
                                          "kampanya 2"}));
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE DURUM=1").toInt(), 6);
  EXPECT_EQ(logRows(), 6);
  EXPECT_TRUE(op.messages.isEmpty()) << op.messages.join('\n');
}

TEST_P(CampaignOnEngines, anUrgentRowQueuedMidBatch_isTheNextOneSent_nothingTwiceNothingSkipped) {
  // The row kind is queued as "cin", so the match is expected to ignore case.
  setSetting(ini::OncelikliMesajTurleri, QStringLiteral("CIN"));
  for (int i = 1; i <= 8; ++i)
    addKind(QStringLiteral("kampanya %1").arg(i), QStringLiteral("KAMPANYA"));
  // Every row takes longer than the look period: each row boundary looks at the queue again.
  sender->TimerSMS.setInterval(100);
  // A 150 ms answer against the 100 ms look period means every row outlasts a period.
  sim->setDelayMs(150);
  int urgent = 0;
  // The urgent row is added on the third processEvents call, while the batch is already under way.
  op.onProcessEvents = [&](int call) {
    if (call == 3)
      urgent = addKind(QStringLiteral("giriş"), QStringLiteral("cin"));
  };

  sender->TimerSMSTimer();

  const QStringList got = sim->received();
  ASSERT_EQ(got.size(), 9) << got.join('|').toStdString();
  // Three campaign rows go out first, and the urgent row comes fourth, ahead of "kampanya 4".
  EXPECT_EQ(got.mid(0, 4), (QStringList{"kampanya 1", "kampanya 2", "kampanya 3", "giriş"}));
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(got.count(QStringLiteral("kampanya %1").arg(i)), 1) << i;
  EXPECT_EQ(flagOf(urgent), 1);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE DURUM=0").toInt(), 0);
  EXPECT_EQ(logRows(), 9);
}

TEST_P(CampaignOnEngines, thePaceIsTheSetting_anUnusableOneIsTheDefault) {
  sender->setRowPauseMs(-1);  // the setting, as in the program
  struct Case {
    const char* stored;
    int pause;
  } cases[] = {{"0", 0}, {"250", 250}, {" 60000 ", 60000}, {"60001", 500}, {"-5", 500}, {"1.5", 500}, {"hızlı", 500}, {"", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    setSetting(ini::GonderimAraBekleme, QString::fromUtf8(c.stored));
    op.pauses.clear();
    // Each case queues one row, so exactly one pause is expected per run.
    addKind(QStringLiteral("m"), QStringLiteral("X"));
    sender->TimerSMSTimer();
    EXPECT_EQ(op.pauses, QList<int>{c.pause});
  }
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM SMS WHERE DURUM=0").toInt(), 0);
}

ULAKHAN_ON_BOTH_ENGINES(CampaignOnEngines);

}  // namespace
