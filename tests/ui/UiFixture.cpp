/*
 * Implements the window-test fixture. ModalScript takes over modal dialogs through Modal's handler
 * and the core's prompts. It records each dialog in shown, confirms OK-only boxes itself and hands
 * every other dialog to the queued answers in order. UiTest writes an empty database file and
 * settings before each test, and start() builds the data module and the shown main window.
 * TearDown stops the send timer and queues a Yes for the close question, then releases the window,
 * data module and script in that order.
 */
#include "UiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTest>

#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "ui/Guard.h"

// Both hooks point at this object, so it must outlive every dialog the test opens; the destructor
// clears them in the reverse order.
ModalScript::ModalScript() {
  prompts::install(&m_prompts);
  Modal::setHandler([this](QDialog& d) { handle(d); });
}

ModalScript::~ModalScript() {
  Modal::setHandler({});
  prompts::install(nullptr);
}

// Every dialog is recorded before any answer runs, so texts() and count() see confirmed and
// unanswered dialogs alike.
void ModalScript::handle(QDialog& d) {
  ShownModal s;
  s.objectName = d.objectName();
  s.title = d.windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(&d)) {
    s.text = box->text();
    s.icon = box->icon();
    s.buttons = box->standardButtons();
  }
  shown << s;
  // Only a box whose buttons are exactly OK is clicked here, and it takes no queued answer, so a
  // script of answers lines up with the questions alone. A box with OK and Cancel still takes an
  // answer.
  if (auto* box = qobject_cast<QMessageBox*>(&d); box && box->standardButtons() == QMessageBox::Ok) {
    box->button(QMessageBox::Ok)->click();
    return;
  }
  // With no answer queued nothing is done with the dialog here.
  if (!m_answers.empty()) {
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    a(d);
  }
}

void typeInto(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->insert(text);
  else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
    t->insertPlainText(text);
  else
    ADD_FAILURE() << "cannot type into " << w->objectName().toStdString();
}

// An ASSERT_ inside the lambda returns only from the lambda, so a wrong dialog records a failure
// and is left unclicked.
void ModalScript::thenButton(QMessageBox::StandardButton b) {
  then([b](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr) << "expected a message box, got " << d.objectName().toStdString();
    ASSERT_NE(box->button(b), nullptr);
    box->button(b)->click();
  });
}

// Answers only the dialog named FSifreSor; the text is inserted into EditSifre before btnok or
// btncancel is clicked.
void ModalScript::thenPassword(const QString& text, bool pressDevam) {
  then([text, pressDevam](QDialog& d) {
    ASSERT_EQ(d.objectName(), QStringLiteral("FSifreSor"));
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("EditSifre"));
    ASSERT_NE(edit, nullptr);
    typeInto(edit, text);
    d.findChild<QPushButton*>(pressDevam ? QStringLiteral("btnok") : QStringLiteral("btncancel"))->click();
  });
}

void ModalScript::thenReject() {
  then([](QDialog& d) { d.reject(); });
}

// Only entries with an empty object name count, which keeps named dialogs out of the text lists.
QStringList ModalScript::texts(QMessageBox::Icon icon) const {
  QStringList out;
  for (const ShownModal& s : shown)
    if (s.objectName.isEmpty() && s.icon == icon) out << s.text;
  return out;
}

int ModalScript::count(const QString& dialogName) const {
  int n = 0;
  for (const ShownModal& s : shown) n += s.objectName == dialogName;
  return n;
}

// The database file is created empty before start(), because a missing file is an error. Settings
// then default to credentials present and scanning off.
void UiTest::SetUp() {
  modals = std::make_unique<ModalScript>();
  writeTextFile(dir.file(QStringLiteral("t.db")), QByteArray());  // a missing file is an error
  writeSettings();
}

// The timer is stopped first so a send pass cannot begin while the window closes, and the queued
// Yes answers the close question. The window is released before the data module it was built on.
void UiTest::TearDown() {
  if (w) {
    w->sender().TimerSMS.stop();
    // Let a confirmed close through without a question.
    modals->thenButton(QMessageBox::Yes);
    w->close();
  }
  w.reset();
  dm.reset();
  modals.reset();
  Clock::setNowOverride({});
}

// A null autoStart leaves the [Acilis] section out altogether, while the default "0" writes it
// with the scan off.
void UiTest::writeSettings(const QByteArray& extra, bool credentials, const QByteArray& autoStart) {
  QByteArray s = "[Veritabani]\r\nConnectionStr=Provider=SQLite;Data Source=t.db\r\n";
  if (credentials) s += "[SMS]\r\nSMS Username=user\r\nSMS Password=secret\r\n";
  if (!autoStart.isNull()) s += "[Acilis]\r\nTarama Otomatik Aktif=" + autoStart + "\r\n";
  writeTextFile(dir.file(QStringLiteral("Ulakhan.Ini")), s + extra);
}

// DataModuleCreate runs through guarded from the program's guard. The test then waits until the
// window is active, so later key clicks reach it.
void UiTest::start() {
  dm = std::make_unique<TFDM>();
  guarded([this] { dm->DataModuleCreate(); });
  w = std::make_unique<TFMain>(*dm);
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
}

void UiTest::closeWindow() {
  w->close();
}

QAction* UiTest::action(const char* name) const {
  auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
  EXPECT_NE(a, nullptr) << name;
  return a;
}

void UiTest::key(int k, Qt::KeyboardModifiers mods) {
  QTest::keyClick(w.get(), static_cast<Qt::Key>(k), mods);
}

void UiTest::run(const QString& sql) {
  QSqlQuery q(dm->DB());
  ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// When the query fails or yields no row, this records a failure and returns an invalid QVariant,
// whose toInt() gives 0.
QVariant UiTest::scalar(const QString& sql) {
  QSqlQuery q(dm->DB());
  if (!q.exec(sql) || !q.next()) {
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return QVariant();
  }
  return q.value(0);
}

QString UiTest::rawSettings() const { return readTextFile(dir.file(QStringLiteral("Ulakhan.Ini"))); }
