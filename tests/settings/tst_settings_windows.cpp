// Windows' own private-profile functions judge ours: every case runs on two copies of the same
// starting file, one through kernel32's GetPrivateProfileStringA / WritePrivateProfileStringA,
// one through the program's, and the files and what is read back are compared byte for byte.
#include "settings/INIModul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <windows.h>

namespace {

// A write of one key, section "Settings", in 8-bit text as the login dialog hands it over.
struct Write {
    QByteArray key;
    QByteArray value;
};
using Writes = QList<Write>;

// The state of the file while a side works on it. run sets it up before the writes and takes it
// back before it looks at the result.
enum class Start {
    NoFile,
    File,
    ReadOnlyFile, // the read-only attribute set
    FileInUse,    // held open by another program that shares it with nobody
};

// One implementation as a pair of plain function pointers. run and iniValue are written once over
// it, so both sides go through the very same calls in the same order.
struct Side {
    quint32 (*read)(const char* section, const char* key, const char* defaultValue, char* buffer,
                    quint32 size, const char* path);
    qint32 (*write)(const char* section, const char* key, const char* value, const char* path);
};

// Windows' functions have their own calling convention and types, so they cannot be assigned to
// these pointers directly. Lambdas without a capture can, and they convert the types on the way.
const Side windowsSide{
    [](const char* section, const char* key, const char* defaultValue, char* buffer, quint32 size,
       const char* path) -> quint32 {
        return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
    },
    [](const char* section, const char* key, const char* value, const char* path) -> qint32 {
        return ::WritePrivateProfileStringA(section, key, value, path);
    }};
const Side ourSide{&settings::GetPrivateProfileStringA, &settings::WritePrivateProfileStringA};

// What one side made of a case.
struct Outcome {
    // One number for each write, in order. They are compared as they are, so ours must give the
    // very number Windows gives for success and for failure.
    QList<qint32> writeResults;
    QByteArrayList reads; // "section/key@size: count 'bytes'" for every read
    QString server;       // Server as the login dialog reads it
    QByteArray file;
    QStringList entries; // what the folder holds afterwards
};

QByteArray ansi(const QString& text)
{
    return text.toLocal8Bit();
}

// Each section is read with each key at each size, which makes 3 by 6 by 3, or 54 reads; a file in
// use is read in one section only, which makes 18.
const QByteArrayList sections{"Settings", "Other", ansi(u"grüne"_qs)};
// No case has a key Missing in its file or writes one, so reading it gives the default.
const QByteArrayList keys{"Server", "Database", "Username", "x", "Missing", ansi(u"schlüssel"_qs)};
// 256 is the size used for the dialog's reads. 8 holds the default (local) and its NUL exactly and
// cuts anything longer, and 1 has room for the NUL alone.
const QList<quint32> sizes{256, 8, 1};

// A missing file and one that does not open give different texts, so a side that makes no file
// does not pass for one whose file cannot be read.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return "<no file>";
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// GetIniValue's steps over a side's read function: a buffer of size spaces, the texts in the
// ANSI code page, the count's leftmost characters converted back.
QString iniValue(const Side& side, const QByteArray& key, const QByteArray& defaultValue,
                 const QByteArray& path, qint16 size)
{
    // size counts the closing NUL too, so a value has one byte less to itself.
    QByteArray buffer(size, ' ');
    const quint32 count =
        side.read("Settings", key, defaultValue, buffer.data(), quint32(size), path.constData());
    return QString::fromLocal8Bit(buffer.constData(), count).left(count);
}

Outcome run(const Side& side, Start start, const QByteArray& content, const Writes& writes)
{
    // Each run has a new folder, so neither side meets the other's file, and entries shows just
    // what this side left behind.
    QTemporaryDir folder;
    // The path is a full one on purpose: Windows' functions look for a bare file name in the
    // Windows folder.
    const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("Sarvelo.ini")));
    const QByteArray path = file.toLocal8Bit();
    if (start != Start::NoFile) {
        // out is closed at the end of this block, which puts the content on disk before the
        // attribute is set or the file is opened again.
        QFile out(file);
        // A failed QVERIFY returns without a value, which a function that gives back an Outcome
        // cannot do, so the run is ended instead.
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("cannot prepare %s", path.constData());
    }
    if (start == Start::ReadOnlyFile)
        SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
    // The share mode 0 makes Windows refuse others every open of the file until this handle is
    // closed. In the other cases the invalid handle marks that there is nothing to close.
    HANDLE inUse = start == Start::FileInUse
                       ? CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;

    Outcome outcome;
    for (const Write& write : writes)
        outcome.writeResults.push_back(side.write("Settings", write.key, write.value, path));
    // Each read of a file held open waits a moment for it: one section will do.
    const QByteArrayList readSections =
        start == Start::FileInUse ? QByteArrayList{"Settings"} : sections;
    for (const QByteArray& section : readSections)
        for (const QByteArray& key : keys)
            for (const quint32 size : sizes) {
                // The fill shows where a side has written. One byte past the count is recorded, so
                // a missing NUL would appear as #. For (local) at size 8 the count is 7 and all 8
                // bytes are recorded; qMin keeps a larger count inside the size.
                char buffer[256];
                std::memset(buffer, '#', sizeof buffer);
                const quint32 count = side.read(section, key, "(local)", buffer, size, path);
                outcome.reads.push_back(section + '/' + key + '@' + QByteArray::number(size) +
                                        ": " + QByteArray::number(count) + " '" +
                                        QByteArray(buffer, qMin<quint32>(count + 1, size)) + '\'');
            }
    // The default has blanks on both sides, so that a difference in how the two strip it shows.
    char buffer[32];
    const quint32 count =
        side.read("Settings", "Missing", "  spaced default  ", buffer, sizeof buffer, path);
    outcome.reads.push_back("default: " + QByteArray::number(count) + " '" +
                            QByteArray(buffer, count) + '\'');
    outcome.server = iniValue(side, "Server", "(local)", path, 256);
    // The handle has to go before contentOf, whose open it would refuse. The attribute has to go
    // before the temporary folder is deleted, since Windows deletes no read-only file.
    if (inUse != INVALID_HANDLE_VALUE)
        CloseHandle(inUse);
    if (start == Start::ReadOnlyFile)
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    outcome.file = contentOf(file);
    outcome.entries =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return outcome;
}

// The program's GetIniValue against the same steps over Windows' function, at the sizes the
// login dialog and a short buffer use.
void compareIniValues(const QByteArray& content)
{
    QTemporaryDir folder;
    const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("Sarvelo.ini")));
    writeFile(file, content);
    // The keys are bytes in the code page for Windows' function and a QString for ours. Going
    // through fromLocal8Bit loses nothing here, as the code page has all their letters.
    for (const QByteArray& key : keys)
        for (const qint16 size : {qint16(256), qint16(8), qint16(1)}) {
            const QString expected =
                iniValue(windowsSide, key, "(local)", file.toLocal8Bit(), size);
            QCOMPARE(settings::GetIniValue(QStringLiteral("Settings"), QString::fromLocal8Bit(key),
                                           QStringLiteral("(local)"), file, size),
                     expected);
        }
}

// Windows refuses to open a file with the read-only attribute for writing; Wine leaves that to
// the file's Unix permissions, which root overrides.
bool readOnlyAttributeHolds()
{
    // The open is simply tried out, which gives the right answer on Windows and on Wine, for root
    // as for another user.
    QTemporaryDir folder;
    const QByteArray path =
        QDir::toNativeSeparators(folder.filePath(QStringLiteral("probe"))).toLocal8Bit();
    writeFile(QString::fromLocal8Bit(path), "x");
    SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // Without this the temporary folder could not delete the probe.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    // The handle may be closed by now; it is only compared as a value. An invalid one means that
    // the attribute kept the file from being opened.
    return file == INVALID_HANDLE_VALUE;
}

// The test program run again, as another copy of Sarvelo: mode is what it does.
void startCopy(QProcess& copy, const QString& program, const QString& mode,
               const QStringList& arguments)
{
    // The variable is added to a copy of the whole environment. With it alone the child would lack
    // PATH, through which Windows finds libraries that do not lie beside the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SETTINGS_COPY"), mode);
    copy.setProcessEnvironment(environment);
    copy.start(program, arguments);
}

// A copy that writes its key count times, a new value each time and a pause between as sign-ins
// have, and fails if one write fails.
int writeMany(const QString& path, const QByteArray& key, int count)
{
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // The values run from Server-0 to Server-49 for 50 rounds; the test compares the file with
        // the last one.
        if (settings::WritePrivateProfileStringA("Settings", key, key + '-' + QByteArray::number(i),
                                                 path.toLocal8Bit()) != 1)
            ++failed;
        QThread::msleep(20);
    }
    return failed == 0 ? 0 : 1;
}

// A copy that reads the file as the login dialog does, over and over as many copies starting
// would, until the file says stop; it fails if a read misses the key that is there all along.
int readMany(const QString& path)
{
    int missed = 0;
    // As long as there is no Stop the answer is the empty default. A read that fails gives the
    // same, which only means one more round.
    while (settings::GetIniValue(u"Settings"_qs, u"Stop"_qs, {}, path, 256).isEmpty()) {
        // Database is in the file from the start and no copy writes it, so another answer than
        // kept means that a read failed while the file was being replaced.
        if (settings::GetIniValue(u"Settings"_qs, u"Database"_qs, {}, path, 256) != u"kept"_qs)
            ++missed;
        QThread::msleep(20);
    }
    return missed == 0 ? 0 : 1;
}

} // namespace

Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(Start)

class SettingsWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before the cases and skips them if it fails, so a machine with another code
    // page gives one clear message instead of many odd differences.
    void initTestCase()
    {
        // The cases in text outside the code page assume one that lacks CJK letters.
        QCOMPARE(GetACP(), 1252u);
    }

    void sameAsWindows_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Writes>("writes");

        // Where the file has Server and Database already, their lines are replaced and only
        // Username is added; in a new file all three are added in this order.
        const Writes three{{"Server", "host"}, {"Database", "db"}, {"Username", "me"}};
        QTest::newRow("new file") << Start::NoFile << QByteArray() << three;
        QTest::newRow("existing keys")
            << Start::File << QByteArray("[Settings]\r\nServer=old\r\nDatabase=olddb\r\n") << three;
        // Server stands in two sections and only the one in [Settings] may change. Database and
        // Username have to be added before [Last].
        QTest::newRow("other sections and comments kept")
            << Start::File
            << QByteArray("; a comment\r\n[Other]\r\nServer=other\r\nx=1\r\n"
                          "[Settings]\r\n; about the server\r\nServer=old\r\n[Last]\r\nx=2\r\n")
            << three;
        QTest::newRow("CRLF file, no last line break")
            << Start::File << QByteArray("[Settings]\r\nServer=old\r\nDatabase=db") << three;
        QTest::newRow("no section yet")
            << Start::File << QByteArray("[Other]\r\nx=1\r\n") << Writes{{"Server", "s"}};
        QTest::newRow("HOST\\INSTANCE")
            << Start::NoFile << QByteArray() << Writes{{"Server", "HOST\\INSTANCE"}};
        QTest::newRow("inner spaces, = and ;")
            << Start::NoFile << QByteArray() << Writes{{"Server", "a b=c;d"}};
        QTest::newRow("empty value")
            << Start::File << QByteArray("[Settings]\r\nServer=old\r\n") << Writes{{"Server", ""}};
        QTest::newRow("one quote") << Start::NoFile << QByteArray() << Writes{{"Server", "\""}};
        // Nothing is written, so this compares only how the sides read a pair of double quotes, a
        // pair of single ones and a quote without its partner.
        QTest::newRow("quoted values in the file")
            << Start::File
            << QByteArray("[Settings]\r\nServer=\"quoted\"\r\nDatabase='single'\r\n"
                          "Username=\"open\r\n")
            << Writes{};
        QTest::newRow("names in another case")
            << Start::File << QByteArray("[SETTINGS]\r\nSERVER=old\r\n")
            << Writes{{"server", "new"}, {"USERNAME", "me"}};
        // The names have the same case as in the file. Names with ü in another case are where the
        // two sides part, which differsOnPurpose covers.
        QTest::newRow("ANSI names")
            << Start::File
            << ansi(u"[Settings]\r\nschlüssel=old\r\n[grüne]\r\nschlüssel=green\r\n"_qs)
            << Writes{{ansi(u"schlüssel"_qs), "new"}};
        // This is read only: a write through Windows would also tidy up the lines it is not about,
        // while ours leaves them as they are.
        QTest::newRow("blanks around names and =")
            << Start::File
            << QByteArray("  [ Settings ]  \r\n  Server  =  host  \r\n\tDatabase\t=\tdb\r\n")
            << Writes{};
        QTest::newRow("255 characters")
            << Start::NoFile << QByteArray() << Writes{{"Server", QByteArray(255, 'x')}};
        // A read of size 256 gives at most 255 of these, so the case compares both what is stored
        // and where the reading cuts it.
        QTest::newRow("300 characters")
            << Start::NoFile << QByteArray() << Writes{{"Server", QByteArray(300, 'y')}};
        QTest::newRow("ANSI letters")
            << Start::NoFile << QByteArray() << Writes{{"Server", ansi(u"Grüße € café"_qs)}};
        // The euro sign is one byte in code page 1252. After 250 x, a read that stops at 255 bytes
        // keeps five of them.
        QTest::newRow("255 ANSI letters")
            << Start::NoFile << QByteArray()
            << Writes{{"Server", ansi(QString(250, u'x') + u"€€€€€€€€"_qs)}};
        // toLocal8Bit puts question marks for letters the code page lacks before either side sees
        // the text, so both get the same bytes.
        QTest::newRow("text outside the ANSI code page")
            << Start::NoFile << QByteArray() << Writes{{"Server", ansi(u"Сервер 漢字"_qs)}};
        QTest::newRow("unwritable file")
            << Start::ReadOnlyFile << QByteArray("[Settings]\r\nServer=old\r\n")
            << Writes{{"Server", "new"}};
        QTest::newRow("file in use")
            << Start::FileInUse << QByteArray("[Settings]\r\nServer=old\r\n")
            << Writes{{"Server", "new"}};
    }
    void sameAsWindows()
    {
        QFETCH(Start, start);
        QFETCH(QByteArray, content);
        QFETCH(Writes, writes);
        // Ours runs before the attribute is tried out, as its outcome is needed both for the
        // comparison with Windows and for the rule that takes its place.
        const Outcome ours = run(ourSide, start, content, writes);
        if (start == Start::ReadOnlyFile && !readOnlyAttributeHolds()) {
            // Windows' own write fails here, but under Wine as root it goes through: ours is held
            // to Windows' rule instead.
            QCOMPARE(ours.writeResults, QList<qint32>{0});
            QCOMPARE(ours.file, content);
            QCOMPARE(ours.server, QStringLiteral("old"));
            return;
        }
        const Outcome windows = run(windowsSide, start, content, writes);
        QCOMPARE(ours.writeResults, windows.writeResults);
        QCOMPARE(ours.file, windows.file);
        QCOMPARE(ours.reads, windows.reads);
        QCOMPARE(ours.server, windows.server);
        QCOMPARE(ours.entries, windows.entries);
    }

    // Where the program keeps more than Windows' functions do. Whatever they store, Windows'
    // own reader reads back as the program does.
    void differsOnPurpose_data()
    {
        // Both results are written out in full, so the test fails when Windows' behaviour is not
        // as stated here, too, and not only when ours changes.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<QByteArray>("windowsFile");
        QTest::addColumn<QByteArray>("ourFile");
        QTest::addColumn<QString>("windowsServer");
        QTest::addColumn<QString>("ourServer");

        // Windows ends every line in CRLF, even those the write is not about. Ours changes the
        // line of Server and nothing else.
        QTest::newRow("LF file keeps its line ends")
            << QByteArray("[Settings]\nServer=old\nDatabase=db\n") << Writes{{"Server", "new"}}
            << QByteArray("[Settings]\r\nServer=new\r\nDatabase=db\r\n")
            << QByteArray("[Settings]\nServer=new\nDatabase=db\n") << u"new"_qs << u"new"_qs;
        // Windows also gives the last line, x=1, the line break it lacked. Ours adds nothing
        // there, since Username goes in further up.
        QTest::newRow("LF file, a key and a section added")
            << QByteArray("[Settings]\nServer=old\n[Other]\nx=1") << Writes{{"Username", "me"}}
            << QByteArray("[Settings]\r\nServer=old\r\nUsername=me\r\n[Other]\r\nx=1\r\n")
            << QByteArray("[Settings]\nServer=old\nUsername=me\n[Other]\nx=1") << u"old"_qs
            << u"old"_qs;
        // Here ours completes the last line as well, because the new header has to start on a line
        // of its own.
        QTest::newRow("LF file without the section")
            << QByteArray("[Other]\nx=1") << Writes{{"Server", "new"}}
            << QByteArray("[Other]\r\nx=1\r\n[Settings]\r\nServer=new\r\n")
            << QByteArray("[Other]\nx=1\n[Settings]\nServer=new\n") << u"new"_qs << u"new"_qs;
        // Windows drops the blank lines and shortens the line of x to x=1; ours keeps both as they
        // were.
        QTest::newRow("blank lines and other lines kept")
            << QByteArray("; a comment\r\n\r\n[Other]\r\n  x = 1 \r\n\r\n[Settings]\r\n"
                          "Server=old\r\n")
            << Writes{{"Server", "new"}}
            << QByteArray("; a comment\r\n[Other]\r\nx=1\r\n[Settings]\r\nServer=new\r\n")
            << QByteArray("; a comment\r\n\r\n[Other]\r\n  x = 1 \r\n\r\n[Settings]\r\n"
                          "Server=new\r\n")
            << u"new"_qs << u"new"_qs;
        // Windows drops the leading blanks when it writes and the one at the end when it reads.
        // Ours puts the value in double quotes; the reader strips those and leaves the blanks
        // inside alone.
        QTest::newRow("outer spaces") << QByteArray() << Writes{{"Server", "  spaced out "}}
                                      << QByteArray("[Settings]\r\nServer=spaced out \r\n")
                                      << QByteArray("[Settings]\r\nServer=\"  spaced out \"\r\n")
                                      << u"spaced out"_qs << u"  spaced out "_qs;
        // The reader takes off one pair of quotes. Ours writes a second pair around the value, so
        // that its own pair is still there after the read.
        QTest::newRow("outer quotes") << QByteArray() << Writes{{"Server", "\"in quotes\""}}
                                      << QByteArray("[Settings]\r\nServer=\"in quotes\"\r\n")
                                      << QByteArray("[Settings]\r\nServer=\"\"in quotes\"\"\r\n")
                                      << u"in quotes"_qs << u"\"in quotes\""_qs;
        // Single quotes are stripped in reading just as double ones are, so ours wraps such a
        // value in double quotes too.
        QTest::newRow("outer single quotes")
            << QByteArray() << Writes{{"Server", "'x'"}}
            << QByteArray("[Settings]\r\nServer='x'\r\n")
            << QByteArray("[Settings]\r\nServer=\"'x'\"\r\n") << u"x"_qs << u"'x'"_qs;
        // Windows takes ü and Ü for different letters and adds a second key, while ours finds the
        // one that is there. The file has no Server, so both reads give the default.
        QTest::newRow("ANSI names in another case")
            << ansi(u"[Settings]\r\nSCHLÜSSEL=old\r\n"_qs) << Writes{{ansi(u"schlüssel"_qs), "new"}}
            << ansi(u"[Settings]\r\nSCHLÜSSEL=old\r\nschlüssel=new\r\n"_qs)
            << ansi(u"[Settings]\r\nSCHLÜSSEL=new\r\n"_qs) << u"(local)"_qs << u"(local)"_qs;
    }
    void differsOnPurpose()
    {
        QFETCH(QByteArray, content);
        QFETCH(Writes, writes);
        QFETCH(QByteArray, windowsFile);
        QFETCH(QByteArray, ourFile);
        QFETCH(QString, windowsServer);
        QFETCH(QString, ourServer);
        // Every row with empty content is meant to start without a file, not with an empty one.
        const Start start = content.isEmpty() ? Start::NoFile : Start::File;
        const Outcome windows = run(windowsSide, start, content, writes);
        const Outcome ours = run(ourSide, start, content, writes);
        QCOMPARE(windows.file, windowsFile);
        QCOMPARE(ours.file, ourFile);
        QCOMPARE(windows.server, windowsServer);
        QCOMPARE(ours.server, ourServer);
        // Even where the files differ, both sides have to report the same results and leave the
        // same names in the folder.
        QCOMPARE(ours.writeResults, windows.writeResults);
        QCOMPARE(ours.entries, windows.entries);

        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath(u"Sarvelo.ini"_qs));
        writeFile(path, ourFile);
        // Windows' reader gets the file that ours writes and must return ourServer, not
        // windowsServer: the quotes ours adds have to work for a foreign reader as well.
        QCOMPARE(iniValue(windowsSide, "Server", "(local)", path.toLocal8Bit(), 256), ourServer);
    }

    void theFileLiesBesideTheExecutable()
    {
        QTemporaryDir folder;
        // The settings file takes its name from the executable, so a copy under this name in an
        // empty folder shows both the name and the place.
        const QString program = folder.filePath(u"Sarvelo.exe"_qs);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"WRITE_SETTING"_qs, u"beside"_qs);
        copy.setProcessEnvironment(environment);
        copy.start(program, {});
        QVERIFY(copy.waitForFinished(60000));
        // main gives 0 here only if the write returned 1.
        QCOMPARE(copy.exitCode(), 0);
        // entryList sorts by name, which puts the program before its settings. A lock file left
        // behind would make the list longer.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({u"Sarvelo.exe"_qs, u"Sarvelo.ini"_qs}));
        QCOMPARE(contentOf(folder.filePath(u"Sarvelo.ini"_qs)),
                 QByteArray("[Settings]\r\nServer=beside\r\n"));
    }

    // Windows will not replace a file that another program has open: a copy reading the file must
    // make neither another's write fail nor itself miss a key.
    void twoCopiesWritingAtOnceKeepBothKeys()
    {
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath(u"Sarvelo.ini"_qs));
        writeFile(path, "[Settings]\r\nDatabase=kept\r\n");
        const QString program = QCoreApplication::applicationFilePath();
        constexpr int count = 50;
        // The reader starts before the writers, so that it opens the file again and again while
        // they replace it.
        QProcess reader;
        startCopy(reader, program, u"read"_qs, {path});
        QProcess writers[2];
        startCopy(writers[0], program, u"write"_qs, {path, u"Server"_qs, QString::number(count)});
        startCopy(writers[1], program, u"write"_qs, {path, u"Username"_qs, QString::number(count)});
        // Both writers are running already, so waiting for one after the other does not keep them
        // apart.
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForFinished(120000));
            QVERIFY2(writer.exitCode() == 0, "a write failed");
        }
        // The reader goes on until it finds this key, so it is written only once both writers are
        // done.
        QCOMPARE(settings::WritePrivateProfileStringA("Settings", "Stop", "1", path.toLocal8Bit()),
                 1);
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, "a read missed a key");
        // Which copy adds its key first is left to chance.
        QByteArrayList lines = contentOf(path).split('\n');
        // split leaves a CR on each line and an empty piece after the last LF. Sorted by bytes the
        // empty piece comes first, and [Settings] last, as [ comes after the capital letters.
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines, QByteArrayList({"", "Database=kept\r", "Server=Server-49\r", "Stop=1\r",
                                        "Username=Username-49\r", "[Settings]\r"}));
    }

    void iniValueSameAsOverWindows_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Database is there with an empty value and must give an empty string, while Username is
        // not there and must give the default.
        QTest::newRow("plain") << QByteArray("[Settings]\r\nServer=host\r\nDatabase=\r\n");
        QTest::newRow("300 characters")
            << QByteArray("[Settings]\r\nServer=" + QByteArray(300, 'y') + "\r\n");
        // Each byte is read as a character of code page 1252, so ü, stored as c3 bc, comes back as
        // Ã¼ on both sides. The literal is split because the e would otherwise count as one more
        // hex digit after \x9f.
        QTest::newRow("a file in UTF-8, as the Linux build writes it")
            << QByteArray("[Settings]\r\nServer=Gr\xc3\xbc\xc3\x9f"
                          "e \xe6\xbc\xa2\r\n");
        // 250 x and ten euro signs are 260 bytes, so a size of 256 keeps five of the signs.
        QTest::newRow("ANSI letters at the cut") << QByteArray(
            "[Settings]\r\nServer=" + QByteArray(250, 'x') + ansi(QString(10, u'€')) + "\r\n");
    }
    void iniValueSameAsOverWindows()
    {
        QFETCH(QByteArray, content);
        compareIniValues(content);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Run again as Sarvelo.exe: one write to the settings file the program itself would use.
    if (const QString value = qEnvironmentVariable("WRITE_SETTING"); !value.isEmpty())
        return settings::WritePrivateProfileStringA("Settings", "Server", value.toLocal8Bit(),
                                                    settings::settingsFilePath().toLocal8Bit()) == 1
                   ? 0
                   : 1;
    // As with the variable above, this is settled before QTest gets to see the arguments, and the
    // result becomes the copy's exit code, which the waiting test checks.
    const QString copy = qEnvironmentVariable("SETTINGS_COPY");
    const QStringList arguments = application.arguments();
    if (copy == u"write"_qs && arguments.size() == 4)
        return writeMany(arguments[1], arguments[2].toLocal8Bit(), arguments[3].toInt());
    if (copy == u"read"_qs && arguments.size() == 2)
        return readMany(arguments[1]);
    SettingsWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_windows.moc"
