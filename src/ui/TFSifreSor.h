#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The authorization prompt: one password box, "Vazgeç" and "Devam" (the default button).
// Made anew for every prompt; what was typed never leaves the box except for the comparison.
class TFSifreSor final : public QDialog {
  Q_OBJECT
 public:
  explicit TFSifreSor(QWidget* parent = nullptr);
  QLineEdit* EditSifre;
  QPushButton* btncancel;
  QPushButton* btnok;

 protected:
  void showEvent(QShowEvent* e) override;
};

// The authorization password, stored in the settings file only as a salted Argon2id hash.
namespace Yetki {
// Whether a password is configured.
bool configured();
// Whether the stored value is a hash this program made (or empty). A value typed into the
// settings file by hand is none, and then no password can match.
bool storedHashIsOurs();
// Whether typed matches the configured password exactly (letter case counts).
bool matches(const QString& typed);
// Stores a new password's hash; an empty text removes the password.
void setPassword(const QString& password);
// The hash text for password (a new salt each call).
QString hashPassword(const QString& password);
}  // namespace Yetki

// Asks for a new authorization password twice. Accepted with both texts equal; empty clears.
class YetkiSifreDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit YetkiSifreDialog(QWidget* parent = nullptr);
  QLineEdit* EditYeni;
  QLineEdit* EditTekrar;
  QPushButton* btnok;
  QPushButton* btncancel;
};
