#pragma once

// Standard output and error for the console commands of a program built without a console
// of its own (Windows' windowed executables): they are joined to the console the program was
// started from, unless they already lead somewhere (a redirection), and set to UTF-8. Where
// every program has its streams (POSIX systems) this does nothing.
void useParentConsole();
