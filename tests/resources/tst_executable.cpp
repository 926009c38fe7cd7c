// Reads the linked sarvelo.exe as the Windows loader does: its header, its imports and the
// resources of its .rsrc section, which must be the resource script's and nothing else.

#include "PeFile.h"
#include "ResourceChecks.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString identity(const Resource& r)
{
    return QString("type %1 id %2 language %3").arg(r.type).arg(r.id).arg(r.language);
}

QStringList identities(const QList<Resource>& list)
{
    QStringList names;
    for (const Resource& r : list)
        names << identity(r);
    names.sort();
    return names;
}

} // namespace

class ExecutableResources : public ResourceChecks {
    Q_OBJECT

    PeFile exe;
    QList<Resource> script;

private slots:
    void initTestCase()
    {
        const QByteArray image = contents(SARVELO_EXE);
        QVERIFY2(!image.isEmpty(), SARVELO_EXE " cannot be read");
        QString error;
        const auto file = readPeFile(image, &error);
        QVERIFY2(file, qPrintable(error));
        exe = *file;
        resources = exe.resources;

        script = readRes(contents(SARVELO_SCRIPT_RES), &error);
        QVERIFY2(!script.isEmpty(), qPrintable(SARVELO_SCRIPT_RES ": " + error));
    }

    void header()
    {
        QCOMPARE(exe.machine, 0x8664);
        QCOMPARE(exe.subsystem, 2);
    }

    // The linker adds no resource of its own, such as a default manifest, and leaves none out.
    void resourcesAreTheScripts()
    {
        QCOMPARE(identities(resources), identities(script));
        for (const Resource& expected : script) {
            const auto same = [&](const Resource& r) {
                return r.type == expected.type && r.id == expected.id &&
                       r.language == expected.language;
            };
            const auto found = std::find_if(resources.cbegin(), resources.cend(), same);
            QVERIFY2(found->data == expected.data, qPrintable(identity(expected) + " differs"));
        }
    }

    void commonControlsImported()
    {
        QVERIFY2(exe.imports.contains("comctl32.dll"),
                 qPrintable(QStringList(exe.imports.keys()).join(", ")));
        QCOMPARE(exe.imports.value("comctl32.dll"), QStringList{"InitCommonControls"});
    }
};

QTEST_GUILESS_MAIN(ExecutableResources)
#include "tst_executable.moc"
