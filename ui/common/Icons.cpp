#include "ui/common/Icons.h"

#include <QFile>

// The pictures are compiled into a static library, whose resources must be registered by hand.
static void registerPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon iconOfAllSizes(const QString& name)
{
    registerPictures();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

QIcon toolbarImage(const QString& key)
{
    registerPictures();
    return QIcon(QStringLiteral(":/icons/%1-48.png").arg(key));
}
