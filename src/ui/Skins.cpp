/*
 * Keeps a fixed table of named colour sets and looks skins up in it by name. The Skins functions
 * read that table only: they list its names, test a name, and hand back colours, falling back to
 * the first entry for an unknown name. SkinController::setSkinName is the one path that changes
 * the screen: for a known name it records the name, switches the whole application to the Fusion
 * style and installs a palette built from the skin's colours. An unknown name leaves both the
 * stored name and the screen as they were.
 */
#include "ui/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {
struct NamedSkin {
  const char* name;
  SkinColors c;
};

// Button text reuses the text colour, highlighted text is always white, and the ribbon text stays
// black unless an entry passes its own (the dark ribbons of "Black" and "Office 2007 Black").
SkinColors make(const char* window, const char* base, const char* alt, const char* text,
                const char* button, const char* highlight, const char* ribbon, const char* tab,
                const char* ribbonText = "#000000") {
  SkinColors c;
  c.window = QColor(window);
  c.base = QColor(base);
  c.alternate = QColor(alt);
  c.text = QColor(text);
  c.button = QColor(button);
  c.buttonText = QColor(text);
  c.highlight = QColor(highlight);
  c.highlightText = QColor("#ffffff");
  c.ribbon = QColor(ribbon);
  c.ribbonTab = QColor(tab);
  c.ribbonText = QColor(ribbonText);
  return c;
}

// Built once on first use; the entry order is the order names() reports, and the front entry is
// the fallback for unknown names, so reordering changes both.
const QVector<NamedSkin>& table() {
  static const QVector<NamedSkin> skins = {
      {"Caramel", make("#efe3cf", "#fffaf1", "#f6ecdc", "#3b2a17", "#e6d3b3", "#b5813e", "#e9d6b4", "#f7eddc")},
      {"Blue", make("#dfe9f5", "#ffffff", "#eef4fb", "#15283c", "#c9daf0", "#3a78c3", "#c5d9f1", "#e4eefa")},
      {"Black", make("#3a3a3a", "#2b2b2b", "#333333", "#eeeeee", "#4a4a4a", "#6a8fbf", "#2f2f2f", "#454545", "#eeeeee")},
      {"Silver", make("#e9ebee", "#ffffff", "#f3f4f6", "#202020", "#d9dce1", "#7a8ba3", "#dde1e7", "#f1f2f5")},
      {"Lilian", make("#f1e8f3", "#fffcff", "#f7f0f8", "#3a2440", "#e3d2e7", "#9a5fa8", "#e6d5ea", "#f5ecf6")},
      {"Office 2007 Blue", make("#d6e4f5", "#ffffff", "#eaf1fb", "#15428b", "#c2d8f2", "#3d6fb5", "#bfdbff", "#dbe8fa")},
      {"Office 2007 Green", make("#dfeedd", "#ffffff", "#eef7ec", "#1d3b1a", "#cde3c8", "#4f9a45", "#cfe6ca", "#e6f2e3")},
      {"Office 2007 Black", make("#d0d4d9", "#ffffff", "#e5e7ea", "#1f1f1f", "#b9bec5", "#4e5c6e", "#52585f", "#70777f", "#ffffff")},
      {"Money Twins", make("#d9e4f2", "#ffffff", "#ecf2f9", "#0f2747", "#bcd0ea", "#2b5fa5", "#a9c4e6", "#d2e1f3")},
      {"Pumpkin", make("#f8e3c8", "#fffaf3", "#fbeedd", "#3d2200", "#f1c993", "#d7781c", "#f3cf9f", "#fae6cc")},
      {"Springtime", make("#eaf5e1", "#ffffff", "#f3faee", "#203218", "#d3ebc1", "#6aa84f", "#d6edc6", "#eef8e7")},
      {"Stardust", make("#e4e6ea", "#ffffff", "#f0f1f4", "#24272d", "#cfd3da", "#5b6f94", "#c9ced8", "#e5e8ee")},
  };
  return skins;
}

// Exact, case-sensitive comparison; with duplicate names the first entry wins. The pointer refers
// into the static table and stays valid for the program's life.
const NamedSkin* find(const QString& name) {
  for (const NamedSkin& s : table())
    if (QString::fromUtf8(s.name) == name) return &s;
  return nullptr;
}

// The style is replaced only when it is not already Fusion, so repeated skin changes keep the same
// style object. Ribbon colours are not part of the palette.
void apply(const SkinColors& c) {
  if (!qApp) return;
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::WindowText, c.text);
  p.setColor(QPalette::Base, c.base);
  p.setColor(QPalette::AlternateBase, c.alternate);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::ButtonText, c.buttonText);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, c.highlightText);
  p.setColor(QPalette::ToolTipBase, c.base);
  p.setColor(QPalette::ToolTipText, c.text);
  QApplication::setPalette(p);
}
}  // namespace

namespace Skins {
QStringList names() {
  QStringList out;
  for (const NamedSkin& s : table()) out << QString::fromUtf8(s.name);
  return out;
}
bool exists(const QString& name) { return find(name) != nullptr; }
SkinColors colors(const QString& name) {
  const NamedSkin* s = find(name);
  return s ? s->c : table().front().c;
}
}  // namespace Skins

void SkinController::setSkinName(const QString& name) {
  const NamedSkin* s = find(name);
  // Returning before m_name changes is what keeps skinName() on the skin still in effect.
  if (!s) return;
  m_name = name;
  apply(s->c);
}
