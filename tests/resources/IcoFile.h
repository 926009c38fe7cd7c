#pragma once

// Reads icons the way Windows stores them, in .ico files and in compiled resources.

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

// One image: a DIB whose header height covers the colour bitmap and the AND mask together.
struct IconDib {
    int width = 0;
    int height = 0;
    int bits = 0;
    QList<QRgb> palette;
    QByteArray colourBits; // rows bottom-up, each padded to 4 bytes
    QByteArray maskBits;

    bool transparent(int x, int y) const;
    QRgb colour(int x, int y) const;
};

// The fields an .ico directory entry shares with a group icon resource's entry.
struct IconDirEntry {
    int width = 0;
    int height = 0;
    int colourCount = 0;
    int planes = 0;
    int bits = 0;
    quint32 bytes = 0;
    quint32 offsetOrId = 0; // file offset in an .ico, RT_ICON id in a group
};

std::optional<IconDib> readIconDib(const QByteArray& data, QString* error);

// kind 1 is an icon; groupEntries selects the 14 byte entries of an RT_GROUP_ICON
// resource instead of the 16 byte entries of an .ico file.
std::optional<QList<IconDirEntry>> readIconDirectory(const QByteArray& data, bool groupEntries,
                                                     QString* error);

struct IcoImage {
    IconDirEntry entry;
    IconDib dib;
};

std::optional<QList<IcoImage>> readIcoFile(const QByteArray& data, QString* error);
