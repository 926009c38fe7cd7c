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

// The user's own folder for this program's settings, which may not exist yet:
// $XDG_CONFIG_HOME/sarvelo (~/.config/sarvelo) on Linux, %APPDATA%\Sarvelo on Windows. Empty
// where the system names none.
QString userSettingsFolder();

} // namespace settings
