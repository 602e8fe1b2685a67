#pragma once
#include <QIcon>

namespace Icons {
// The database connection: a cylinder with a plug, drawn at 16 and 32 pixels (the style has
// no large picture for it).
QIcon database();
// The same picture for a dark background: grey and black parts turned light (their lightness
// inverted), coloured parts kept, so that black symbols stay visible on a dark ribbon.
QIcon forDarkBackground(const QIcon& icon);
}  // namespace Icons
