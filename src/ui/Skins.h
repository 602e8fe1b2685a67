#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// The program's named skins: a palette plus a style sheet on the Fusion style, applied to
// the whole application (skins, not the system's native look).
struct SkinColors {
  QColor window, base, alternate, text, button, buttonText, highlight, highlightText;
  QColor ribbon, ribbonTab, ribbonText;  // ribbon colour scheme of the same name
};

namespace Skins {
QStringList names();
bool exists(const QString& name);
// Colours of a known name; the first skin's for an unknown one.
SkinColors colors(const QString& name);
}  // namespace Skins

// Holds the skin in effect. An unknown name keeps the current skin, and skinName() then
// reports the skin that stays (the name a caller should store).
class SkinController final {
 public:
  QString skinName() const { return m_name; }
  void setSkinName(const QString& name);

 private:
  QString m_name;
};
