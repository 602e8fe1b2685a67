/*
 * Tests the password gate on the ribbon's tab at index 1. With no password the tab opens at once.
 * With a password, every switch to the tab shows the FSifreSor prompt, and any answer other than
 * the right text with Devam leaves tab 0 and shows the refusal error. Prompt answers are queued on
 * modals before the action that opens the dialog. The tests also check the prompt's layout, that
 * changing the password stores only an argon2id hash, and that a click on the tab is asked about
 * before the bar shows the tab as selected.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "UiFixture.h"
#include "ui/Ribbon.h"
#include "ui/TFSifreSor.h"

namespace {
// The exact error text that each refused attempt must show.
const QString kRefused = QStringLiteral("Yetki Şifreniz Hatalı.");
}

class AuthorizationTest : public UiTest {
 protected:
  void configure(const QString& password) {
    start();
    Yetki::setPassword(password);
  }
  Ribbon* ribbon() { return w->NarvistaRibbon; }
};

TEST_F(AuthorizationTest, withNoPasswordTheDefinitionsTabOpensWithoutAPrompt) {
  start();
  ribbon()->setCurrentIndex(1);
  EXPECT_EQ(ribbon()->currentIndex(), 1);
  EXPECT_TRUE(modals->shown.isEmpty());
}

// A correct answer is not remembered. The first switch prompts, index 2 does not, and returning to
// index 1 prompts again, so the count goes from 1 to 2.
TEST_F(AuthorizationTest, theRightPasswordOpensTheTabAndIsAskedAgainEachTime) {
  configure(QStringLiteral("Gizli1"));
  modals->thenPassword(QStringLiteral("Gizli1"));
  ribbon()->setCurrentIndex(1);
  EXPECT_EQ(ribbon()->currentIndex(), 1);
  ribbon()->setCurrentIndex(0);
  ribbon()->setCurrentIndex(2);  // "Yardım" never asks
  EXPECT_EQ(ribbon()->currentIndex(), 2);
  EXPECT_EQ(modals->count(QStringLiteral("FSifreSor")), 1);
  modals->thenPassword(QStringLiteral("Gizli1"));
  ribbon()->setCurrentIndex(1);
  EXPECT_EQ(ribbon()->currentIndex(), 1);
  EXPECT_EQ(modals->count(QStringLiteral("FSifreSor")), 2);
  EXPECT_TRUE(modals->errors().isEmpty());
}

// Four queued answers, one per loop pass: lower case, empty, the right text with Vazgeç instead of
// Devam, and Escape. Each leaves index 0 and adds one refusal, and allAnswered confirms that every
// queued answer was used.
TEST_F(AuthorizationTest, wrongCaseEmptyVazgecAndEscapeAreAllRefused) {
  configure(QStringLiteral("Gizli1"));
  modals->thenPassword(QStringLiteral("gizli1"));
  modals->thenPassword(QString());
  modals->thenPassword(QStringLiteral("Gizli1"), /*pressDevam=*/false);
  modals->then([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  for (int i = 0; i < 4; ++i) {
    ribbon()->setCurrentIndex(1);
    EXPECT_EQ(ribbon()->currentIndex(), 0) << i;
  }
  EXPECT_EQ(modals->errors(), QStringList(4, kRefused));
  EXPECT_TRUE(modals->allAnswered());
}

// The prompt is built directly, without start.
TEST_F(AuthorizationTest, promptLayoutAndMaskedEntry) {
  TFSifreSor p;
  EXPECT_EQ(p.windowTitle(), QStringLiteral("Şifre Sor"));
  EXPECT_EQ(p.size(), QSize(344, 159));
  EXPECT_EQ(p.EditSifre->echoMode(), QLineEdit::Password);
  EXPECT_EQ(p.EditSifre->geometry(), QRect(73, 15, 201, 27));
  typeInto(p.EditSifre, QStringLiteral("Gİz"));
  // Three typed characters show as three mask characters, including the dotted capital İ.
  EXPECT_EQ(p.EditSifre->displayText(), QStringLiteral("***"));
  EXPECT_EQ(p.btncancel->text(), QStringLiteral("Vazgeç"));
  EXPECT_EQ(p.btncancel->geometry(), QRect(58, 10, 109, 33));
  EXPECT_EQ(p.btnok->text(), QStringLiteral("Devam"));
  EXPECT_EQ(p.btnok->geometry(), QRect(187, 10, 109, 33));
  EXPECT_TRUE(p.btnok->isDefault());
}

// No password is set yet, so switching to index 1 needs no queued answer.
TEST_F(AuthorizationTest, passwordIsStoredAsAnArgon2idHashNeverInTheClear) {
  start();
  ribbon()->setCurrentIndex(1);
  // Each call queues the entries for the change dialog, then triggers the action that opens it;
  // the dialog's fields are found by object name.
  auto setTo = [&](const QString& a, const QString& b) {
    modals->then([a, b](QDialog& d) {
      typeInto(d.findChild<QLineEdit*>("EditYeni"), a);
      typeInto(d.findChild<QLineEdit*>("EditTekrar"), b);
      d.findChild<QPushButton*>("btnok")->click();
    });
    w->findChild<QAction*>("btnYetkiSifre")->trigger();
  };
  // Two entries that do not match give one error and leave no password set.
  setTo(QStringLiteral("Şifre-123"), QStringLiteral("Şifre-124"));
  EXPECT_EQ(modals->errors().size(), 1);
  EXPECT_FALSE(Yetki::configured());

  setTo(QStringLiteral("Şifre-123"), QStringLiteral("Şifre-123"));
  const QString file = rawSettings();
  // rawSettings is the file's whole text, so the password in clear must appear nowhere in it.
  EXPECT_FALSE(file.contains(QStringLiteral("Şifre-123")));
  EXPECT_TRUE(setting(ini::YetkiSifreHash).startsWith(QStringLiteral("$argon2id$")));
  EXPECT_TRUE(Yetki::matches(QStringLiteral("Şifre-123")));
  // The match is case-sensitive, as the lower-case attempt in the refusal test also shows.
  EXPECT_FALSE(Yetki::matches(QStringLiteral("şifre-123")));

  setTo(QString(), QString());  // clears
  EXPECT_FALSE(Yetki::configured());
  // Two messages are expected after the set and the clear.
  EXPECT_EQ(modals->messages().size(), 2);
}

// The dialog callback records the bar's index while the prompt is open; a value of 0 shows the
// switch is asked about before the bar moves.
TEST_F(AuthorizationTest, aClickOnTheTabAsksBeforeTheTabShowsSelected) {
  configure(QStringLiteral("Gizli1"));
  QTabBar* bar = ribbon()->tabBar();
  int shownWhileAsking = -1;
  modals->then([&](QDialog& d) {
    shownWhileAsking = bar->currentIndex();
    d.reject();
  });
  // A real mouse click at the centre of tab 1 goes through the tab bar instead of through
  // setCurrentIndex.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(shownWhileAsking, 0);
  EXPECT_EQ(bar->currentIndex(), 0);
  EXPECT_EQ(modals->errors(), QStringList{kRefused});
  modals->thenPassword(QStringLiteral("Gizli1"));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(bar->currentIndex(), 1);
  EXPECT_EQ(ribbon()->currentIndex(), 1);
}
