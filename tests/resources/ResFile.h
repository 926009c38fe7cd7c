#pragma once

// Reads Windows resources: the entries of a compiled .res file, and the version record and
// manifest as Windows stores them, wherever the bytes come from.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct Resource {
    int type = -1; // -1 where the type or name is a string
    int id = -1;
    int language = 0;
    QByteArray data;
};

// The resources of a 32-bit .res file, in file order; empty with *error set on a fault.
QList<Resource> readRes(const QByteArray& data, QString* error);

const Resource* findResource(const QList<Resource>& resources, int type, int id);

// A node of the version record: wLength, wValueLength, wType, key, value, children.
struct VersionNode {
    QString key;
    QByteArray value;
    QString text; // the value of a string node
    QList<VersionNode> children;

    const VersionNode* child(const QString& name) const;
};

VersionNode readVersionNode(const QByteArray& data, qsizetype at = 0);

// The attributes, as sorted "name=value" pairs, of the manifest's own assembly identity and of
// the identity of the assembly it depends on.
struct ManifestIdentities {
    QStringList identity;
    QStringList dependency;
};

ManifestIdentities readManifest(const QByteArray& data, QString* error);
