#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// What the settings file needs of the system it runs on, each done the platform's own way.

namespace settings {

// The count of leading bytes, at most limit, that ends on a whole character of the system's 8-bit
// text (UTF-8 on Linux, the ANSI code page on Windows), so that a value cut short by the buffer
// never ends in half a character.
qsizetype wholeCharacters(const QByteArray& text, qsizetype limit);

// The same for UTF-8, which both platforms may use.
inline qsizetype wholeUtf8Characters(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    qsizetype end = limit;
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// Opens the file for reading as another copy's replacing it allows.
bool openForReading(QFile& file);

// Whether a file can be made in the folder now, as this user.
bool canCreateFilesIn(const QString& folder);

// Whether this user may keep their settings in the file in the folder: the folder takes files
// from this user, and the file, where it exists, takes this user's writes. On Linux both must be
// this user's own too, so that nobody's run decides the settings of another account.
bool isOwnSettingsFile(const QString& folder, const QString& file);

// Whether the program in this folder is the installed one, which keeps every user's settings in
// that user's own folder and never makes a file beside itself: on Linux the build's install
// folder for programs, on Windows a folder under the system's Program Files folders.
bool isInstalledProgramFolder(const QString& folder);

// The user's own folder for this program's settings, which may not exist yet:
// $XDG_CONFIG_HOME/sarvelo (~/.config/sarvelo) on Linux, %APPDATA%\Sarvelo on Windows. Empty
// where the system names no usable one.
QString userSettingsFolder();

// Makes the folder and those above it that are missing, each readable by this user only; false
// where it cannot.
bool makePrivateFolder(const QString& folder);

} // namespace settings
