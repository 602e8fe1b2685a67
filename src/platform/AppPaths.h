#pragma once
#include <QString>

// Where the program lives. Settings file, send log and a relative database file are all
// taken from the executable's folder, so a copied executable carries its own set-up.
namespace AppPaths {

// The executable's folder, without a trailing separator.
QString executableDir();

// The executable's file name without its extension: the caption of every message box.
QString applicationTitle();

// Tests point the program at a temporary folder; an empty text restores the real folder.
void setExecutableDirOverride(const QString& dir);

}  // namespace AppPaths
