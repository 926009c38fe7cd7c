/*
 * Decodes three formats from bytes in memory: the entries of a .res file, the nested version
 * record and the manifest's XML. readRes and readVersionNode move an offset forward and round it
 * up to 4 bytes wherever the format pads. findResource and VersionNode::child return pointers into
 * the lists they search, so those lists must stay alive and unchanged while the result is used.
 */
#include "ResFile.h"

#include <QXmlStreamReader>
#include <QtEndian>

namespace {

// Does no bounds check: the caller must keep both bytes within the data.
quint16 word(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 dword(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
qsizetype aligned(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// A type or name: 0xFFFF and an ordinal, or a zero-terminated UTF-16 string (-1 here).
qsizetype readId(const QByteArray& data, qsizetype at, int* id)
{
    if (word(data, at) == 0xFFFF) {
        *id = word(data, at + 2);
        return at + 4;
    }
    *id = -1;
    while (at + 1 < data.size() && word(data, at) != 0)
        at += 2;
    // Steps over the terminator: "AB" at offset 8 has its zero at 12, and the next field starts at
    // 14.
    return at + 2;
}

QStringList attributes(const QXmlStreamReader& xml)
{
    QStringList list;
    for (const QXmlStreamAttribute& a : xml.attributes())
        list << a.name().toString() + "=" + a.value().toString();
    // Sorted, so that the order in which the XML lists its attributes does not matter to a
    // comparison.
    list.sort();
    return list;
}

} // namespace

// A .res file is a row of RESOURCEHEADERs, each followed by its data; the first one is
// empty and only tells that this is the 32-bit format.
QList<Resource> readRes(const QByteArray& data, QString* error)
{
    QList<Resource> resources;
    qsizetype at = 0;
    bool first = true;
    while (at < data.size()) {
        if (at + 16 > data.size()) {
            *error = "header cut short";
            return {};
        }
        const quint32 dataSize = dword(data, at);
        const quint32 headerSize = dword(data, at + 4);
        Resource r;
        // The inner call reads the type and returns where the name begins. Two ordinals lead from
        // at + 8 to at + 12 and on to at + 16.
        qsizetype field = readId(data, readId(data, at + 8, &r.type), &r.id);
        field = aligned(field);
        r.language = word(data, field + 6);
        // 16 bytes of fixed fields close the header, so their end must meet the stated size: with
        // two ordinals, 16 + 16 = 32.
        if (field + 16 != at + headerSize || at + headerSize + dataSize > data.size()) {
            *error = QString("inconsistent header at %1").arg(at);
            return {};
        }
        r.data = data.mid(at + headerSize, dataSize);
        if (first) {
            // The leading entry is checked but not returned, so a file holding nothing else gives
            // an empty list and no error.
            if (dataSize != 0 || r.type != 0 || r.id != 0) {
                *error = "not a 32-bit .res file";
                return {};
            }
            first = false;
        } else {
            resources.append(r);
        }
        // The next header starts on a 4-byte boundary, so 5 bytes of data are followed by 3 of
        // padding.
        at = aligned(at + headerSize + dataSize);
    }
    return resources;
}

const Resource* findResource(const QList<Resource>& resources, int type, int id)
{
    for (const Resource& r : resources)
        if (r.type == type && r.id == id)
            return &r;
    return nullptr;
}

const VersionNode* VersionNode::child(const QString& name) const
{
    for (const VersionNode& c : children)
        if (c.key == name)
            return &c;
    return nullptr;
}

// Padding counts from the start of data, not of the node. Children are therefore read from the
// same array at their own offset, never from a cut-out piece.
VersionNode readVersionNode(const QByteArray& data, qsizetype at)
{
    // The length covers the node with all its children.
    const qsizetype end = at + word(data, at);
    const int valueLength = word(data, at + 2);
    const bool isText = word(data, at + 4) == 1;
    VersionNode node;
    qsizetype p = at + 6;
    while (word(data, p) != 0) {
        node.key += QChar(word(data, p));
        p += 2;
    }
    // The root's key "VS_VERSION_INFO" fills 6 to 35, its terminator ends at 38, and the value
    // starts at 40.
    p = aligned(p + 2);
    if (isText) {
        // The length counts characters, and compilers differ on the terminator: read to it.
        for (qsizetype q = p; valueLength > 0 && q + 1 < end && word(data, q) != 0; q += 2)
            node.text += QChar(word(data, q));
        p += 2 * valueLength;
    } else {
        node.value = data.mid(p, valueLength);
        p += valueLength;
    }
    for (p = aligned(p); p + 6 <= end; p = aligned(p + word(data, p))) {
        // A length of zero would keep p in place and the loop would not end.
        if (word(data, p) == 0)
            break;
        node.children.append(readVersionNode(data, p));
    }
    return node;
}

ManifestIdentities readManifest(const QByteArray& data, QString* error)
{
    ManifestIdentities found;
    QXmlStreamReader xml(data);
    QStringList path;
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        // path holds the names of the open elements. Comparing the whole path tells the manifest's
        // own assemblyIdentity from the one inside a dependency.
        if (xml.isEndElement())
            path.removeLast();
        if (!xml.isStartElement())
            continue;
        path << xml.name().toString();
        const QString where = path.join('/');
        if (where == "assembly") {
            if (xml.namespaceUri() != u"urn:schemas-microsoft-com:asm.v1" ||
                xml.attributes().value("manifestVersion") != u"1.0")
                xml.raiseError("not an assembly manifest of version 1.0");
        } else if (where == "assembly/assemblyIdentity") {
            found.identity = attributes(xml);
        } else if (where == "assembly/dependency/dependentAssembly/assemblyIdentity") {
            found.dependency = attributes(xml);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return found;
}
