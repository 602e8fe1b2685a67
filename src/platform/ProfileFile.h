#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

// A settings (INI) file read and written by the rules of the Windows profile functions:
// - section and key names match without regard to letter case (Turkish letters included);
// - a value is returned trimmed, without one pair of enclosing quotes, cut at 2047 characters;
// - a write replaces the value in place, or appends the key at the end of its section, or
//   appends the section at the end of the file; the first write creates the file;
// - lines that are neither a section nor a key line, and comment lines (';'), are ignored on
//   read and kept byte for byte on write;
// - of duplicate sections only the first counts; of duplicate keys in it, the first.
// The four Turkish I's (I, ı, İ, i) are one letter in names, so a name written under either
// the Turkish or the Latin case rule matches.
// Files from Windows work as they are: CRLF line ends (kept on write), a UTF-8 byte-order
// mark, the Turkish single-byte code page (Windows-1254, kept on write while every character
// fits, else the file becomes UTF-8) or UTF-16 with its mark. New files are UTF-8 with "\n".
// Every call opens and reads (and for a write, replaces) the whole file; only the decoding of
// bytes read before is remembered, so an edit by any program is seen at the next call.
namespace profile {

constexpr int kMaxValueLength = 2047;

// Raised when a write cannot be completed. The text names the file, in the words the
// operator would see from the system.
class ProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value under section/key, or fallback when the section or key is missing (a missing
// or unreadable file reads as empty). Never raises.
QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& fallback);

// Stores value under section/key. The file is replaced atomically (temporary file, then
// rename); a file created here gets mode 0600 on POSIX. Raises ProfileError on failure.
void writeString(const QString& path, const QString& section, const QString& key,
                 const QString& value);

// For logs that only grow: stores a key the caller knows is not in the section yet. When the
// section is the last one of the file the line is appended in place, so a long log is not
// rewritten for every entry; the result is the same file writeString would make. Raises
// ProfileError on failure.
void appendNewKey(const QString& path, const QString& section, const QString& key,
                  const QString& value);

// The key names of a section in file order (empty when absent). Never raises.
QStringList readKeys(const QString& path, const QString& section);

}  // namespace profile
