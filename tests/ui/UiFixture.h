#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QSqlQuery>
#include <deque>
#include <ostream>
#include <functional>
#include <memory>

#include "data/TFDM.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "sending/TSender.h"
#include "ui/Boxes.h"
#include "ui/TFMain.h"

// Readable QString values in failure messages.

// Whether fonts are found at all: Qt's offscreen screen under Wine has no font files, and
// text measured there says nothing about what an operator sees.
inline bool fontsResolve(const QFont& f) { return !QFontInfo(f).family().isEmpty(); }

// Types text (any letters, unlike key clicks) into a line edit or a text box, as a person would.
void typeInto(QWidget* w, const QString& text);

// One modal window as a test saw it.
struct ShownModal {
  QString objectName;  // the dialog's object name (empty for message boxes)
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers every modal window in place of a person: each queued answer handles one window in
// turn; boxes with only OK (messages, errors) are recorded and confirmed without taking an
// answer. With no answer queued, anything else is left to be rejected (Escape). Also installs the real message-box prompts for the core.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();

  using Answer = std::function<void(QDialog&)>;
  void then(Answer a) { m_answers.push_back(std::move(a)); }
  void thenButton(QMessageBox::StandardButton b);
  // Types into the authorization prompt and presses "Devam" (or "Vazgeç").
  void thenPassword(const QString& text, bool pressDevam = true);
  void thenReject();

  QList<ShownModal> shown;
  QStringList texts(QMessageBox::Icon icon) const;
  QStringList errors() const { return texts(QMessageBox::Critical); }
  QStringList questions() const { return texts(QMessageBox::Question); }
  QStringList messages() const { return texts(QMessageBox::NoIcon); }
  int count(const QString& dialogName) const;
  bool allAnswered() const { return m_answers.empty(); }

 private:
  void handle(QDialog& d);
  std::deque<Answer> m_answers;
  MessageBoxPrompts m_prompts;
};

// A program folder with an SQLite database, a data module and the main window, shown (so its
// first show has run). Settings start with the scan off and provider credentials present.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file; extra lines go to the end (section headers included).
  void writeSettings(const QByteArray& extra = QByteArray(), bool credentials = true,
                     const QByteArray& autoStart = "0");
  void start();  // data module + window, shown
  void closeWindow();

  QAction* action(const char* name) const;
  void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void run(const QString& sql);
  QVariant scalar(const QString& sql);
  QString setting(const IniKey& k) { return ReadIniValue(settingsFilePath(), k); }
  QString rawSettings() const;

  ScopedExeDir dir;
  std::unique_ptr<ModalScript> modals;
  std::unique_ptr<TFDM> dm;
  std::unique_ptr<TFMain> w;
};
