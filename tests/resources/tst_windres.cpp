// Compiles the Windows resource script with windres and reads the .res file it writes.

#include "IcoFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

namespace {

struct Resource {
    int type = -1; // -1 where the type or name is a string
    int id = -1;
    int language = 0;
    QByteArray data;
};

quint16 word(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 dword(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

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
    return at + 2;
}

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
        qsizetype field = readId(data, readId(data, at + 8, &r.type), &r.id);
        field = aligned(field);
        r.language = word(data, field + 6);
        if (field + 16 != at + headerSize || at + headerSize + dataSize > data.size()) {
            *error = QString("inconsistent header at %1").arg(at);
            return {};
        }
        r.data = data.mid(at + headerSize, dataSize);
        if (first) {
            if (dataSize != 0 || r.type != 0 || r.id != 0) {
                *error = "not a 32-bit .res file";
                return {};
            }
            first = false;
        } else {
            resources.append(r);
        }
        at = aligned(at + headerSize + dataSize);
    }
    return resources;
}

// A node of the version record: wLength, wValueLength, wType, key, value, children.
struct VersionNode {
    QString key;
    QByteArray value;
    QString text; // the value of a string node
    QList<VersionNode> children;

    const VersionNode* child(const QString& name) const
    {
        for (const VersionNode& c : children)
            if (c.key == name)
                return &c;
        return nullptr;
    }
};

VersionNode readVersionNode(const QByteArray& data, qsizetype at)
{
    const qsizetype end = at + word(data, at);
    const int valueLength = word(data, at + 2);
    const bool isText = word(data, at + 4) == 1;
    VersionNode node;
    qsizetype p = at + 6;
    while (word(data, p) != 0) {
        node.key += QChar(word(data, p));
        p += 2;
    }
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
        if (word(data, p) == 0)
            break;
        node.children.append(readVersionNode(data, p));
    }
    return node;
}

QStringList attributes(const QXmlStreamReader& xml)
{
    QStringList list;
    for (const QXmlStreamAttribute& a : xml.attributes())
        list << a.name().toString() + "=" + a.value().toString();
    list.sort();
    return list;
}

} // namespace

class WindowsResources : public QObject {
    Q_OBJECT

    QList<Resource> resources;

    const Resource* find(int type, int id) const
    {
        for (const Resource& r : resources)
            if (r.type == type && r.id == id)
                return &r;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString res = dir.filePath("sarvelo.res");
        QProcess windres;
        windres.start(SARVELO_WINDRES,
                      {"--preprocessor=" SARVELO_RC_PREPROCESSOR, "--preprocessor-arg=-E",
                       "--preprocessor-arg=-xc", "--preprocessor-arg=-DRC_INVOKED", "-O", "res",
                       "-o", res, SARVELO_RC_FILE});
        QVERIFY2(windres.waitForFinished(120000), qPrintable(windres.errorString()));
        QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
                 windres.readAllStandardError().constData());
        QFile file(res);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        resources = readRes(file.readAll(), &error);
        QVERIFY2(!resources.isEmpty(), qPrintable(error));
    }

    void manifest()
    {
        const Resource* manifest = find(24, 1);
        QVERIFY(manifest);
        QCOMPARE(manifest->language, 1033);

        QXmlStreamReader xml(manifest->data);
        QStringList path, identity, dependency;
        while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
            if (xml.isEndElement())
                path.removeLast();
            if (!xml.isStartElement())
                continue;
            path << xml.name().toString();
            const QString where = path.join('/');
            if (where == "assembly") {
                QCOMPARE(xml.namespaceUri().toString(), "urn:schemas-microsoft-com:asm.v1");
                QCOMPARE(xml.attributes().value("manifestVersion").toString(), "1.0");
            } else if (where == "assembly/assemblyIdentity") {
                identity = attributes(xml);
            } else if (where == "assembly/dependency/dependentAssembly/assemblyIdentity") {
                dependency = attributes(xml);
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(identity, QStringList({"name=Company", "processorArchitecture=*", "type=win32",
                                        "version=6.0.0.0"}));
        QCOMPARE(dependency,
                 QStringList({"language=*", "name=Microsoft.Windows.Common-Controls",
                              "processorArchitecture=*", "publicKeyToken=6595b64144ccf1df",
                              "type=win32", "version=6.0.0.0"}));
    }

    void versionRecord()
    {
        const Resource* version = find(16, 1);
        QVERIFY(version);
        QCOMPARE(version->language, 0x0407);

        const VersionNode root = readVersionNode(version->data, 0);
        QCOMPARE(root.key, "VS_VERSION_INFO");
        const QByteArray& fixed = root.value;
        QCOMPARE(fixed.size(), 52);
        QCOMPARE(dword(fixed, 0), 0xFEEF04BDu);
        QCOMPARE(dword(fixed, 8), 0x00010000u); // file version 1.0.0.0
        QCOMPARE(dword(fixed, 12), 0u);
        QCOMPARE(dword(fixed, 16), 0x00010000u); // product version 1.0.0.0
        QCOMPARE(dword(fixed, 20), 0u);
        QCOMPARE(dword(fixed, 32), 0x4u); // VOS__WINDOWS32
        QCOMPARE(dword(fixed, 36), 0x1u); // VFT_APP

        const VersionNode* strings = root.child("StringFileInfo");
        QVERIFY(strings);
        QCOMPARE(strings->children.size(), 1);
        const VersionNode& table = strings->children.first();
        QCOMPARE(table.key.toUpper(), "040704B0");
        QMap<QString, QString> values;
        for (const VersionNode& value : table.children)
            values[value.key] = value.text;
        values.remove("CompanyName");
        QCOMPARE(values, (QMap<QString, QString>{{"FileVersion", "1.00"},
                                                 {"InternalName", "Sarvelo"},
                                                 {"OriginalFilename", "Sarvelo.exe"},
                                                 {"ProductName", "Sarvelo"},
                                                 {"ProductVersion", "1.00"}}));

        const VersionNode* vars = root.child("VarFileInfo");
        QVERIFY(vars);
        const VersionNode* translation = vars->child("Translation");
        QVERIFY(translation);
        QCOMPARE(translation->value, QByteArray::fromHex("0704b004")); // 0x0407, 1200
    }

    void iconGroups_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("images"); // width x height x bits / colours in the entry
        QTest::newRow("file icon") << 1 << QStringList{"16x16x4/16", "32x32x1/2", "32x32x4/16"};
        QTest::newRow("query window") << 101 << QStringList{"32x32x8/0"};
        QTest::newRow("login dialog") << 102 << QStringList{"32x32x8/0"};
        for (int id : {201, 202, 203})
            QTest::newRow(qPrintable(QString("toolbar %1").arg(id)))
                << id << QStringList{"48x48x24/0"};
    }

    void iconGroups()
    {
        QFETCH(int, id);
        QFETCH(QStringList, images);
        const Resource* group = find(14, id);
        QVERIFY(group);
        QString error;
        const auto entries = readIconDirectory(group->data, true, &error);
        QVERIFY2(entries, qPrintable(error));
        QStringList found;
        for (const IconDirEntry& entry : *entries) {
            QCOMPARE(entry.planes, 1);
            const Resource* icon = find(3, int(entry.offsetOrId));
            QVERIFY2(icon, qPrintable(QString("no RT_ICON %1").arg(entry.offsetOrId)));
            QCOMPARE(qsizetype(entry.bytes), icon->data.size());
            const auto dib = readIconDib(icon->data, &error);
            QVERIFY2(dib, qPrintable(error));
            QCOMPARE(QSize(dib->width, dib->height), QSize(entry.width, entry.height));
            QCOMPARE(dib->bits, entry.bits);
            found << QString("%1x%2x%3/%4")
                         .arg(entry.width)
                         .arg(entry.height)
                         .arg(entry.bits)
                         .arg(entry.colourCount);
        }
        found.sort();
        QCOMPARE(found, images);
    }
};

QTEST_GUILESS_MAIN(WindowsResources)
#include "tst_windres.moc"
