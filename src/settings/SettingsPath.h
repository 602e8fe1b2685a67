#pragma once
#include <QString>

namespace settings {
// The file the settings routines open for file: a path with a folder part is used
// unchanged; a bare name is taken from the executable's folder with ".Ini" appended.
QString resolveIniPath(const QString& file);
}  // namespace settings
