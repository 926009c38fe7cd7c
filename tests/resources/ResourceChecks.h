#pragma once

// What Sarvelo's Windows resources hold, checked on whichever file they are read from: the
// .res file the resource compiler writes, or the .rsrc section of the linked executable.
// A test derives from this class and fills resources in its initTestCase().

#include "ResFile.h"

#include <QObject>

class ResourceChecks : public QObject {
    Q_OBJECT

protected:
    QList<Resource> resources;

    const Resource* find(int type, int id) const { return findResource(resources, type, id); }

private slots:
    void manifest();
    void versionRecord();
    void iconGroups_data();
    void iconGroups();
};
