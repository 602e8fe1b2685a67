/*
 * Builds the authorization password prompt and the dialog for a new password, and keeps the
 * password in the settings file as a libsodium password hash string. Each Yetki function reads the
 * stored value again from the file, calls ensureSodium before any libsodium call, and treats an
 * empty value as no password. setPassword stores the string that hashPassword makes, and matches
 * checks typed text against it.
 */
#include "ui/TFSifreSor.h"

#include <sodium.h>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/EException.h"
#include "settings/Settings.h"

namespace {
// A pixelSize of 0 or less keeps the default size.
QFont tahoma(int pixelSize = 0) {
  QFont f(QStringLiteral("Tahoma"));
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  return f;
}

void ensureSodium() {
  // sodium_init runs once, on the first call; if it failed, every later call raises the same
  // error.
  static const bool ready = sodium_init() >= 0;
  if (!ready) RaiseError(QStringLiteral("libsodium başlatılamadı"));
}
}  // namespace

TFSifreSor::TFSifreSor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FSifreSor"));
  setWindowTitle(QStringLiteral("Şifre Sor"));
  setFont(tahoma());
  setFixedSize(344, 159);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setGeometry(0, 0, 344, 41);
  auto* title = new QLabel(QStringLiteral("Lütfen Yetki Şifresini Giriniz"), panel1);
  title->setFont(tahoma(16));
  title->setAlignment(Qt::AlignCenter);
  title->setGeometry(panel1->rect());

  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("Panel3"));
  // 61 pixels, the space left between the 41-pixel title panel and the 57-pixel button panel.
  panel3->setGeometry(0, 41, 344, 159 - 41 - 57);
  EditSifre = new QLineEdit(panel3);
  EditSifre->setObjectName(QStringLiteral("EditSifre"));
  EditSifre->setGeometry(73, 15, 201, 27);
  EditSifre->setFont(tahoma(16));
  EditSifre->setEchoMode(QLineEdit::Password);
  // Each typed character shows as "*", whatever the style's own mask character.
  EditSifre->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  EditSifre->setAttribute(Qt::WA_InputMethodEnabled, false);

  auto* panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setGeometry(0, 159 - 57, 344, 57);
  btncancel = new QPushButton(QStringLiteral("Vazgeç"), panel2);
  btncancel->setObjectName(QStringLiteral("btncancel"));
  btncancel->setGeometry(58, 10, 109, 33);
  // Not an auto-default, so Enter in the password box presses Devam.
  btncancel->setAutoDefault(false);
  btnok = new QPushButton(QStringLiteral("Devam"), panel2);
  btnok->setObjectName(QStringLiteral("btnok"));
  btnok->setGeometry(187, 10, 109, 33);
  btnok->setDefault(true);
  connect(btnok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
  // Escape and the close box reject: QDialog's own behaviour.
}

// Each time the dialog is shown, focus moves to the password box so typing starts there.
void TFSifreSor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  EditSifre->setFocus();
}

namespace Yetki {
QString hashPassword(const QString& password) {
  ensureSodium();
  const QByteArray utf8 = password.toUtf8();
  // Holds the whole NUL-terminated hash string, which is ASCII and so reads back unchanged through
  // fromLatin1.
  char out[crypto_pwhash_STRBYTES];
  // The interactive limits bound the time and memory of each hash and check; a nonzero return is
  // reported as lack of memory.
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    RaiseError(QStringLiteral("Şifre saklanamadı: bellek yetersiz"));
  return QString::fromLatin1(out);
}

// Read from the file on every call, so a hand change counts at the next check.
static QString storedHash() { return ReadIniValue(settingsFilePath(), ini::YetkiSifreHash); }

bool configured() { return !storedHash().isEmpty(); }

// Both 0 and 1 count as ours: a valid string made with other limits is still accepted.
bool storedHashIsOurs() {
  const QByteArray hash = storedHash().toLatin1();
  if (hash.isEmpty()) return true;
  ensureSodium();
  // -1: not a password hash string libsodium knows (typed or changed by hand).
  return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool matches(const QString& typed) {
  const QByteArray hash = storedHash().toLatin1();
  // With no password stored, any typed text matches, empty text included.
  if (hash.isEmpty()) return true;
  ensureSodium();
  const QByteArray utf8 = typed.toUtf8();
  // The salt and limits are taken from the stored string; 0 means a match.
  return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                  static_cast<unsigned long long>(utf8.size())) == 0;
}

void setPassword(const QString& password) {
  // An empty value is written, which configured then reports as no password.
  WriteIniValue(settingsFilePath(), ini::YetkiSifreHash,
                password.isEmpty() ? QString() : hashPassword(password));
}
}  // namespace Yetki

YetkiSifreDialog::YetkiSifreDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("YetkiSifreDialog"));
  setWindowTitle(QStringLiteral("Yetki Şifresi"));
  setFont(tahoma());
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(
      QStringLiteral("Yeni yetki şifresini iki kez yazınız (boş bırakılırsa şifre kaldırılır)."), this));
  auto* form = new QFormLayout;
  EditYeni = new QLineEdit(this);
  EditYeni->setObjectName(QStringLiteral("EditYeni"));
  EditYeni->setEchoMode(QLineEdit::Password);
  EditTekrar = new QLineEdit(this);
  EditTekrar->setObjectName(QStringLiteral("EditTekrar"));
  EditTekrar->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Yeni Şifre"), EditYeni);
  form->addRow(QStringLiteral("Yeni Şifre (Tekrar)"), EditTekrar);
  v->addLayout(form);
  auto* row = new QHBoxLayout;
  row->addStretch();
  btncancel = new QPushButton(QStringLiteral("Vazgeç"), this);
  btncancel->setObjectName(QStringLiteral("btncancel"));
  // Not an auto-default, so Enter in either box presses Kaydet.
  btncancel->setAutoDefault(false);
  btnok = new QPushButton(QStringLiteral("Kaydet"), this);
  btnok->setObjectName(QStringLiteral("btnok"));
  btnok->setDefault(true);
  row->addWidget(btncancel);
  row->addWidget(btnok);
  v->addLayout(row);
  connect(btnok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
}
