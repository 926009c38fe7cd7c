/*
 * Gathers whichever of six PNG sizes exist as resources under one name; with none, the icon stays
 * null.
 */
#include "app/Icons.h"

#include <QFile>

QIcon iconOfAllSizes(const QString& name)
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}
