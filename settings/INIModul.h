#pragma once

#include <QString>

namespace settings {

// The settings file to read: the one beside the executable, named after it (build/sarvelo keeps
// build/sarvelo.ini, sarvelo.exe keeps sarvelo.ini), where that folder and file are this user's
// to write. The installed program, and a user whose program folder is another account's or
// read-only, keep their own sarvelo.ini instead: in $XDG_CONFIG_HOME/sarvelo (~/.config/sarvelo)
// on Linux, %APPDATA%\Sarvelo on Windows. Until that file exists, the one beside a program that
// is not installed is read. Empty where there is nothing to read.
QString settingsFilePath();
// The file to write, with the user's private folder made where it is the one and missing; empty
// where there is no place this user may keep settings.
QString settingsFilePathToWrite();

// One value of an INI file, or the default where the file, section or key is missing; at most
// size - 1 characters come back, as from a read buffer of that many characters. A character is
// one whatever its length in bytes or UTF-16 units, and is never cut in half.
QString GetIniValue(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& path, qint16 size);

// Our own reader and writer stand in for Windows' two private-profile functions on every
// platform, Windows too: Windows' rewrite the file in place, so a failed write can leave it cut
// short, and nothing keeps two copies' read-modify-writes apart.

// The private-profile contract over 8-bit text (UTF-8 on Linux, the ANSI code page on Windows).
// Places at most size - 1 bytes and a terminator into the buffer, never half a character, and
// returns how many it placed; a value ends at a NUL byte. A file that cannot be read, or is larger
// than 64 MiB, gives the default, which loses the spaces it ends in.
quint32 GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, quint32 size, const char* path);

// Stores the value under the key, creating file and section where missing; nonzero on
// success. The file is replaced whole or not at all, so it is never left half written; a write
// that waits more than 5 s for another copy's write to end fails and changes nothing, and one
// whose lock file cannot be made (a read-only folder) fails at once, and so does one with an empty
// path. A new file is readable by its owner only. Reading takes no lock.
qint32 WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                  const char* path);

} // namespace settings
