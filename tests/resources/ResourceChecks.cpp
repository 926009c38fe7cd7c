/*
 * Compares the loaded resources with the manifest, version record and icon groups the program
 * should carry. The tests look a resource up by number with find, decode it with the readers of
 * ResFile.h and IcoFile.h, and check the result against fixed values. They share the resources
 * list, which the derived class must fill before they run. iconGroups runs once for each row added
 * by iconGroups_data.
 */
#include "ResourceChecks.h"

#include "IcoFile.h"

#include <QtEndian>
#include <QtTest>

namespace {

quint32 dword(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

} // namespace

void ResourceChecks::manifest()
{
    // 24 is RT_MANIFEST, and id 1 is where Windows looks for the manifest of an executable.
    const Resource* manifest = find(24, 1);
    QVERIFY(manifest);
    QCOMPARE(manifest->language, 1033);

    QString error;
    const ManifestIdentities identities = readManifest(manifest->data, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(identities.identity, QStringList({"name=Company", "processorArchitecture=*",
                                               "type=win32", "version=6.0.0.0"}));
    QCOMPARE(identities.dependency,
             QStringList({"language=*", "name=Microsoft.Windows.Common-Controls",
                          "processorArchitecture=*", "publicKeyToken=6595b64144ccf1df",
                          "type=win32", "version=6.0.0.0"}));
}

void ResourceChecks::versionRecord()
{
    // 16 is RT_VERSION.
    const Resource* version = find(16, 1);
    QVERIFY(version);
    QCOMPARE(version->language, 0x0407);

    const VersionNode root = readVersionNode(version->data, 0);
    QCOMPARE(root.key, "VS_VERSION_INFO");
    const QByteArray& fixed = root.value;
    // Must come before the reads below, as dword does not check bounds.
    QCOMPARE(fixed.size(), 52);
    QCOMPARE(dword(fixed, 0), 0xFEEF04BDu);
    // The high word is the major and the low word the minor number, so 0x00010000 is 1.0; the next
    // dword holds the last two parts.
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
    // The key is the language and the code page in hexadecimal: 0407 and 04B0, which is 1200.
    // Upper case lets either spelling of the digits pass.
    QCOMPARE(table.key.toUpper(), "040704B0");
    QMap<QString, QString> values;
    for (const VersionNode& value : table.children)
        values[value.key] = value.text;
    // Taken out before the comparison, so the company name may have any value or be missing.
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
    // Two little-endian words that repeat the language and code page of the string table's key.
    QCOMPARE(translation->value, QByteArray::fromHex("0704b004")); // 0x0407, 1200
}

void ResourceChecks::iconGroups_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("images"); // width x height x bits / colours in the entry
    // Listed in text order, because iconGroups sorts what it finds; the order inside the group is
    // not tested.
    QTest::newRow("file icon") << 1 << QStringList{"16x16x4/16", "32x32x1/2", "32x32x4/16"};
    QTest::newRow("query window") << 101 << QStringList{"32x32x8/0"};
    QTest::newRow("login dialog") << 102 << QStringList{"32x32x8/0"};
    for (int id : {201, 202, 203})
        QTest::newRow(qPrintable(QString("toolbar %1").arg(id))) << id << QStringList{"48x48x24/0"};
}

void ResourceChecks::iconGroups()
{
    QFETCH(int, id);
    QFETCH(QStringList, images);
    // 14 is RT_GROUP_ICON. The group holds only a directory; the images are RT_ICON resources,
    // type 3, found by the id in each entry.
    const Resource* group = find(14, id);
    QVERIFY(group);
    QString error;
    const auto entries = readIconDirectory(group->data, true, &error);
    // Leaves the test on failure, so entries can be dereferenced below.
    QVERIFY2(entries, qPrintable(error));
    QStringList found;
    for (const IconDirEntry& entry : *entries) {
        QCOMPARE(entry.planes, 1);
        const Resource* icon = find(3, int(entry.offsetOrId));
        QVERIFY2(icon, qPrintable(QString("no RT_ICON %1").arg(entry.offsetOrId)));
        // Size, dimensions and depth are stored both in the entry and with the image, and the two
        // must agree.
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
