#pragma once
#include <QIcon>

#include <QImage>

namespace Icons {
// The program's own picture (window, Start menu, Programs and Features): a white speech
// bubble with three dots on a blue tile.
QIcon application();
// The same picture drawn at size x size pixels, for the icon file the Windows installer
// carries.
QImage applicationImage(int size);
// The database connection: a cylinder with a plug, drawn at 16 and 32 pixels (the style has
// no large picture for it).
QIcon database();
// The same picture for a dark background: a dark symbol (mostly black or dark grey) has the
// lightness of its grey parts inverted, so that it shows on a dark ribbon; light and coloured
// pictures stay as they are.
QIcon forDarkBackground(const QIcon& icon);
}  // namespace Icons
