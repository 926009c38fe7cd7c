#include "settings/INIModul.h"

#include "OddFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <optional>

using namespace settings;

namespace {

const QString section = QStringLiteral("Settings");
const QString defaultServer = QStringLiteral("(local)");

// WriteOnly truncates, so content replaces whatever lay at the path.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// Gives back 1 for a write that was done and 0 for one that was refused; the cases compare with
// these numbers.
qint32 write(const QString& path, const QString& key, const QString& value)
{
    return WritePrivateProfileStringA(section.toLocal8Bit(), key.toLocal8Bit(), value.toLocal8Bit(),
                                      path.toLocal8Bit());
}

// What of a value the 8-bit text of the platform's settings functions carries: all of it in UTF-8,
// and in a Windows code page only the characters it has.
QString through8BitText(const QString& value)
{
    return QString::fromLocal8Bit(value.toLocal8Bit());
}

// The size of 256 counts the closing NUL, so at most 255 characters come back.
QString read(const QString& path, const QString& key, const QString& defaultValue = {})
{
    return GetIniValue(section, key, defaultValue, path, 256);
}

// What lies at a path, to compare before and after: a file's bytes (of a huge one its size and
// first bytes), or what kind of thing it is.
QByteArray snapshot(const QString& path)
{
    const QFileInfo info(path);
    // The link is looked at first because isDir and isFile follow it: the link to /proc/self/mem
    // is compared by its target and never opened.
    if (info.isSymLink())
        return "link to " + QFile::encodeName(info.symLinkTarget());
    if (info.isDir())
        return "folder";
    // Anything but a regular file is sorted out before the open, since opening a FIFO for reading
    // waits for a writer.
    if (!info.isFile())
        return info.exists() ? "special file" : "nothing";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    // The 10 MB file stays below this limit of 67108864 bytes and is compared whole. The one of 1
    // TiB gives its size, 1099511627776, and its first 1024 bytes.
    if (file.size() > 64 * 1024 * 1024)
        return QByteArray::number(file.size()) + " bytes, starting " + file.read(1024);
    return file.readAll();
}

// Hidden makes a leftover file show up whose name starts with a dot, and System makes Linux list
// FIFOs and broken links as well.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// What badFilesReadSensiblyAndAreNeverDestroyed puts at the path. Folder, Fifo and ReadFails are
// made in place of a file; Unreadable, InReadOnlyFolder and Huge start as an ordinary file with
// the row's content and are changed after that.
enum class Kind { File, Folder, Fifo, Unreadable, ReadFails, InReadOnlyFolder, Huge };

// Whose the folder of a portable program is, and what it lets this user do.
enum class Portable { Own, ReadOnlyFile, ReadOnly, ReadOnlyWithStaleProbe, AnotherAccounts };

// Every file under a folder, by its path from there.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The test program run again as another copy of the settings writer.
void startCopy(QProcess& copy, const QString& mode, const QStringList& arguments)
{
    // setProcessEnvironment replaces all that the child would inherit, so the variable is added to
    // a copy of the whole environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SETTINGS_COPY"), mode);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), arguments);
}

// One of two copies writing at once: its own key, count times, with a new value each time and
// a pause between, as a user's sign-ins have. Back to back, the copy that holds the lock takes
// it again before the other can, for as long as it writes.
int writeMany(const QString& path, const QString& key, int count)
{
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // The value is the key in lower case with the round's number, from server-0 to server-299
        // for Server. faultIn builds the same prefix to recognise the line, so the two must change
        // together.
        if (write(path, key, key.toLower() + u'-' + QString::number(i)) != 1)
            ++failed;
        QThread::msleep(2);
    }
    // This becomes the exit code of the process. It says only that a write failed, not how many:
    // Linux keeps eight bits of the code, and 256 failures would read as 0.
    return failed == 0 ? 0 : 1;
}

// A copy in the middle of a write: holds the lock until its input closes or it is killed.
int holdLock(const QString& path)
{
    // The write under test is stopped only if it locks this same name, the settings file's with
    // .lock added.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return 1;
    // Tells the parent, which waits in waitForReadyRead, that the lock is taken. Output into a
    // pipe is held in a buffer, so without the flush the line would not arrive while this copy
    // waits for input.
    fputs("locked\n", stdout);
    fflush(stdout);
    while (getchar() != EOF) {
    }
    // Returning runs QLockFile's destructor, which removes the lock file. A kill skips the
    // destructor, and that is how the test gets a leftover lock.
    return 0;
}

// A sign-in that reads, waits while the test changes the folder, then writes: prints the file it
// reads, and once its input has a line, the file it writes.
int printReadThenWritePath()
{
    fputs((settingsFilePath() + u'\n').toLocal8Bit().constData(), stdout);
    fflush(stdout);
    while (getchar() != '\n') {
    }
    fputs(settingsFilePathToWrite().toLocal8Bit().constData(), stdout);
    return 0;
}

// A key's index here is also the index of its process in copies and of its newest number in last.
const QString copyKeys[2] = {QStringLiteral("Server"), QStringLiteral("Username")};

// What is wrong with a state of the file that two copies writing their keys may leave, if
// anything: the lines it started with, then each copy's line at most once, its number never below
// the one seen before.
QByteArray faultIn(const QByteArray& content, int (&last)[2])
{
    // The text ends in a line break, so split gives an empty piece at the end. The starting
    // content makes four pieces with it, the fewest that can pass below.
    QList<QByteArray> lines = content.split('\n');
    // The copies' lines end as the platform's new lines do.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // The order of these conditions matters: the size is checked before anything is taken from the
    // list, and each call removes the line it compares, so that only the copies' own lines are
    // left for the loop.
    if (lines.size() < 4 || lines.takeFirst() != "; kept comment" ||
        lines.takeFirst() != "[Settings]" || lines.takeFirst() != "Database=kept" ||
        lines.takeLast() != "")
        return "lines lost from:\n" + content;
    bool seen[2] = {false, false};
    for (const QByteArray& line : lines) {
        int copy = 0;
        QByteArray prefix;
        for (; copy < 2; ++copy) {
            prefix = (copyKeys[copy] + u'=' + copyKeys[copy].toLower() + u'-').toUtf8();
            if (line.startsWith(prefix))
                break;
        }
        // If neither prefix fits, copy ends at 2. isNumber then stays false, and the next check
        // returns before seen or last is asked for an element it does not have.
        bool isNumber = false;
        const int number = copy < 2 ? line.mid(prefix.size()).toInt(&isNumber) : -1;
        if (!isNumber || seen[copy])
            return "a line of neither copy, or twice: " + line;
        // An equal number passes, as the file may be looked at twice between two writes. With last
        // at 9, server-9 is fine and server-7 is a fault: an older state of the file has replaced
        // a newer one.
        if (number < last[copy])
            return line + " after " + prefix + QByteArray::number(last[copy]);
        seen[copy] = true;
        last[copy] = number;
    }
    // An empty result means no fault. A copy that has no line yet leaves its entry in last as it
    // was.
    return {};
}

struct CopyRun {
    int exitCode = -1;
    QString output;
};

// The environment of a copy of this program with one more variable set and the user's
// configuration folder at config (under its Linux and its Windows name).
QProcessEnvironment copyEnvironment(const QString& config, const QString& variable,
                                    const QString& value)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(config));
    environment.insert(variable, value);
    return environment;
}

// Runs the program (with the arguments before it, such as a command that changes the user) and
// gives back its exit code and what it printed.
CopyRun runCopy(const QStringList& command, const QProcessEnvironment& environment,
                const QString& workingFolder = {})
{
    QProcess copy;
    copy.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        copy.setWorkingDirectory(workingFolder);
    copy.start(command.first(), command.mid(1));
    CopyRun run;
    run.exitCode =
        copy.waitForFinished() && copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    run.output = QString::fromLocal8Bit(copy.readAllStandardOutput());
    return run;
}

// What a copy run with the user's configuration folder at config reads for the server.
QString serverShownBy(const QString& program, const QString& config)
{
    const CopyRun run =
        runCopy({program}, copyEnvironment(config, QStringLiteral("READ_SERVER"), "1"));
    return run.exitCode == 0 ? run.output : QStringLiteral("<copy failed>");
}

// A sign-in's three writes by a copy; their time in milliseconds, or -1 where one failed.
int signInBy(const QString& program, const QString& config, const QString& value)
{
    const CopyRun run =
        runCopy({program}, copyEnvironment(config, QStringLiteral("REMEMBER_SERVER"), value));
    return run.exitCode == 0 ? run.output.toInt() : -1;
}

// No event loop runs while the test polls, so waitForFinished(0) is what lets QProcess notice the
// end without waiting for it. The state is asked first because waitForFinished gives false for a
// process known to have ended.
bool finished(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(0);
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Portable)
Q_DECLARE_METATYPE(std::optional<QString>)

class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QString path;

private slots:
    void init() { path = folder.filePath(QStringLiteral("Sarvelo.ini")); }
    // The folder lives as long as the test object, so without this a row such as "no file" would
    // find what the row before it left.
    void cleanup() { QFile::remove(path); }

    void missingFileSectionOrKeyGivesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content stands for no file at all: the test writes one only if there is something
        // to put in it.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no section") << QByteArray("[Other]\nServer=elsewhere\n");
        QTest::newRow("no key") << QByteArray("[Settings]\nDatabase=db\n");
        // A search that ran on past the next header would find Server=x here.
        QTest::newRow("key in the next section") << QByteArray("[Settings]\n[Next]\nServer=x\n");
    }
    void missingFileSectionOrKeyGivesTheDefault()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeFile(path, content);
        QCOMPARE(read(path, QStringLiteral("Server"), defaultServer), defaultServer);
        QCOMPARE(read(path, QStringLiteral("Username")), QString());
    }

    void namesMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sectionName");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ASCII") << QByteArray("[SETTINGS]\nSERVER=a\n") << QByteArray("Settings")
                               << QByteArray("server") << QByteArray("a");
        // In the platform's 8-bit text, as the file and the names hold them: UTF-8 on Linux, the
        // ANSI code page on Windows.
        QTest::newRow("non-ASCII")
            << QStringLiteral("[Ä]\nÖL=a\n").toLocal8Bit() << QStringLiteral("ä").toLocal8Bit()
            << QStringLiteral("öl").toLocal8Bit() << QByteArray("a");
        // Bytes that are no UTF-8 match only themselves, not every other such byte.
        QTest::newRow("key not UTF-8")
            << QByteArray("[Settings]\n\xfe=other\n\xff=mine\n") << QByteArray("Settings")
            << QByteArray("\xff") << QByteArray("mine");
        // Decoded as UTF-8, both bytes would become the same replacement character, and the first
        // section, with the value other, would be taken for the second.
        QTest::newRow("section not UTF-8")
            << QByteArray("[\xfe]\nServer=other\n[\xff]\nServer=mine\n") << QByteArray("\xff")
            << QByteArray("Server") << QByteArray("mine");
    }
    void namesMatchWithoutRegardToCase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, sectionName);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        writeFile(path, content);
        char buffer[16];
        // The 8-bit function is called directly because a QString could not carry a byte such as
        // \xff to it in UTF-8. The count leaves out the closing NUL, so it is the length of the
        // value.
        const quint32 count = GetPrivateProfileStringA(sectionName, key, "default", buffer,
                                                       sizeof buffer, QFile::encodeName(path));
        QCOMPARE(QByteArray(buffer, count), expected);
    }

    void valuesComeBackExactlyAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("HOST\\INSTANCE");
        // The file then has the key with nothing after the =. The key is there, so the answer is
        // an empty string and not the default.
        QTest::newRow("empty") << QString();
        // The reader strips outer blanks and one pair of outer quotes. Values like this one and
        // the next two survive because the writer puts a pair of double quotes around them, which
        // is stripped in their stead.
        QTest::newRow("outer spaces") << QStringLiteral("  spaced out ");
        QTest::newRow("quoted") << QStringLiteral("\"in quotes\"");
        QTest::newRow("single quoted") << QStringLiteral("'x'");
        QTest::newRow("one quote") << QStringLiteral("\"");
        QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße 漢字");
        QTest::newRow("255 characters") << QString(255, u'x');
    }
    void valuesComeBackExactlyAsWritten()
    {
        QFETCH(QString, value);
        QCOMPARE(write(path, QStringLiteral("Server"), value), 1);
        QCOMPARE(read(path, QStringLiteral("Server"), defaultServer), through8BitText(value));
    }

    void aLongValueIsCutAt255Characters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString smiley = QStringLiteral("\U0001F600"); // two UTF-16 units, four UTF-8 bytes
        QTest::newRow("ASCII") << QString(300, u'a') << QString(255, u'a');
        // Each Ж takes two bytes in UTF-8, so 255 of them are 510 bytes: the limit counts
        // characters, not bytes.
        QTest::newRow("Cyrillic") << QString(300, u'Ж') << QString(255, u'Ж');
        QTest::newRow("Chinese") << QString(256, u'漢') << QString(255, u'漢');
        // 255 of these are 510 UTF-16 units and 1020 bytes in UTF-8, and still each counts as one
        // character.
        QTest::newRow("outside the BMP") << smiley.repeated(300) << smiley.repeated(255);
        // 254 letters and the ü are 255 characters but 256 bytes in UTF-8. A limit of 255 bytes
        // would lose the ü.
        QTest::newRow("two bytes as the 255th")
            << QString(254, u'a') + u'ü' + u'x' << QString(254, u'a') + u'ü';
        // A cut never leaves half a character behind.
        QTest::newRow("cut before a pair of units")
            << QString(255, u'a') + smiley << QString(255, u'a');
    }
    void aLongValueIsCutAt255Characters()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Text that the code page changes would come back different for a reason other than the
        // cut, so such a row is left out before anything is written.
        if (through8BitText(value) != value)
            QSKIP("this platform's 8-bit text cannot carry these characters");
        QCOMPARE(write(path, QStringLiteral("Server"), value), 1);
        QCOMPARE(read(path, QStringLiteral("Server")), expected);
        // A size of 10 leaves room for nine characters and the NUL. first() counts UTF-16 units,
        // so nine characters outside the BMP are 18 of them.
        QCOMPARE(GetIniValue(section, QStringLiteral("Server"), {}, path, 10),
                 expected.first(expected.front().isHighSurrogate() ? 18 : 9));
    }

    void theEightBitReadNeverCutsACharacterInHalf()
    {
        if (QStringLiteral("ü").toLocal8Bit().size() != 2)
            QSKIP("this platform's 8-bit text takes ü as one byte: nothing to cut in half");
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("aüb")), 1);
        // In UTF-8 the value is the four bytes 61 c3 bc 62. Three bytes of buffer hold two and the
        // NUL, which would end on c3, the first half of ü; so a alone comes back, with a count of
        // 1.
        char buffer[3];
        QCOMPARE(GetPrivateProfileStringA("Settings", "Server", "", buffer, sizeof buffer,
                                          QFile::encodeName(path)),
                 1u);
        QCOMPARE(QByteArray(buffer), QByteArray("a"));
    }

    void aWriteChangesOnlyItsKeysLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        // The line written anew loses its blanks but keeps the file's spelling of the key, server.
        // Username goes in after the last line of its section that has text, before the blank line
        // that sets off the next one, and the file still ends without a line break.
        QTest::newRow("CRLF") << QByteArray("; kept comment\r\n[Other]\r\nServer=other\r\n\r\n"
                                            "[SETTINGS]\r\n  server = old  \r\nDatabase=db\r\n\r\n"
                                            "[Last]\r\nx=1")
                              << QByteArray(
                                     "; kept comment\r\n[Other]\r\nServer=other\r\n\r\n"
                                     "[SETTINGS]\r\nserver=new\r\nDatabase=db\r\nUsername=me\r\n"
                                     "\r\n[Last]\r\nx=1");
        // A CR without an LF is part of the line's text: it does not make this a CRLF file, and a
        // write leaves it where it is.
        QTest::newRow("last line ends in a lone CR")
            << QByteArray("[Settings]\nServer=old\n[Last]\nx=1\r")
            << QByteArray("[Settings]\nServer=new\nUsername=me\n[Last]\nx=1\r");
    }
    void aWriteChangesOnlyItsKeysLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        writeFile(path, content);
        // The two writes take both ways through the writer: Server has a line to replace, Username
        // has none and is added.
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("new")), 1);
        QCOMPARE(write(path, QStringLiteral("Username"), QStringLiteral("me")), 1);
        QCOMPARE(contentOf(path), expected);
    }

    // Added lines end as the file's lines do; in a file with no line break yet, as the platform's.
    void aMissingFileAndSectionAreCreated_data()
    {
        // The optional tells a file that is not there from one that is there and empty.
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray& lineBreak = newFileLineBreak;
        QTest::newRow("no file") << std::optional<QByteArray>()
                                 << "[Settings]" + lineBreak + "Server=s" + lineBreak;
        QTest::newRow("empty file")
            << std::optional<QByteArray>("") << "[Settings]" + lineBreak + "Server=s" + lineBreak;
        QTest::newRow("one line, no line break")
            << std::optional<QByteArray>("[Other]")
            << "[Other]" + lineBreak + "[Settings]" + lineBreak + "Server=s" + lineBreak;
        // The last line gets its missing line break before the section is added. Otherwise the
        // header would become part of the value, key=value[Settings].
        QTest::newRow("LF, last line without one")
            << std::optional<QByteArray>("[Other]\nkey=value")
            << QByteArray("[Other]\nkey=value\n[Settings]\nServer=s\n");
        QTest::newRow("CRLF, last line without one")
            << std::optional<QByteArray>("[Other]\r\nkey=value")
            << QByteArray("[Other]\r\nkey=value\r\n[Settings]\r\nServer=s\r\n");
    }
    void aMissingFileAndSectionAreCreated()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QByteArray, expected);
        if (content)
            writeFile(path, *content);
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("s")), 1);
        QCOMPARE(contentOf(path), expected);
    }

    void whatTheReaderWouldMisreadIsNeverWritten_data()
    {
        QTest::addColumn<QByteArray>("sectionName");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        // Written as it stands, this would put a second line into the file and so set Database, a
        // key the call does not name.
        QTest::newRow("line break in the value")
            << QByteArray("Settings") << QByteArray("Server") << QByteArray("a\nDatabase=b");
        QTest::newRow("carriage return in the value")
            << QByteArray("Settings") << QByteArray("Server") << QByteArray("a\rb");
        QTest::newRow("line break in the key")
            << QByteArray("Settings") << QByteArray("Ser\nver") << QByteArray("x");
        QTest::newRow("line break in the section")
            << QByteArray("Set\ntings") << QByteArray("Server") << QByteArray("x");
        QTest::newRow("= in the key")
            << QByteArray("Settings") << QByteArray("a=b") << QByteArray("x");
        QTest::newRow("blank key") << QByteArray("Settings") << QByteArray(" ") << QByteArray("x");
        // The reader drops blanks around a name, so this line would be found under Server and not
        // under the name that was given.
        QTest::newRow("key with outer blanks")
            << QByteArray("Settings") << QByteArray(" Server") << QByteArray("x");
        // A line that starts with [ counts as a header, so a read would not find this key again.
        QTest::newRow("key that reads as a section")
            << QByteArray("Settings") << QByteArray("[Server") << QByteArray("x");
        QTest::newRow("] in the section")
            << QByteArray("Set]tings") << QByteArray("Server") << QByteArray("x");
        QTest::newRow("section with outer blanks")
            << QByteArray("Settings\t") << QByteArray("Server") << QByteArray("x");
    }
    void whatTheReaderWouldMisreadIsNeverWritten()
    {
        QFETCH(QByteArray, sectionName);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray old("[Settings]\nServer=before\n");
        writeFile(path, old);
        // Both are asked for: the result 0, by which a caller learns of the refusal, and a file
        // that is the same byte for byte.
        QCOMPARE(WritePrivateProfileStringA(sectionName, key, value, QFile::encodeName(path)), 0);
        QCOMPARE(contentOf(path), old);
    }

    void badFilesReadSensiblyAndAreNeverDestroyed_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedRead");
        QTest::addColumn<qint32>("expectedWrite");
        QTest::addColumn<QByteArray>("expectedAfter"); // where the write is done

        // Every byte value, up and down again: line breaks, brackets and "=" among them.
        QByteArray garbage;
        // The bytes rise from 0 to 255 and fall back to 0. The value 10 has 9 and 11 for
        // neighbours both times, never 13, which is why no CRLF arises. The last byte is a 0, so
        // the file ends without a line break and gets one before the new header.
        for (int i = 0; i < 512; ++i)
            garbage += char(i < 256 ? i : 511 - i);
        // Its line breaks are LF, none CRLF: what it gets added ends in LF.
        QTest::newRow("binary garbage") << Kind::File << garbage << defaultServer << 1
                                        << garbage + "\n[Settings]\nServer=new\n";
        // QByteArrayLiteral takes the length from the literal. A QByteArray made from a plain
        // string would end at the first NUL, which here is the first byte.
        const QByteArray around = QByteArrayLiteral("\0\xff\x01 noise\n[Settings]\n\x02\xfe noise\n"
                                                    "Server=kept\n\xfd=\xfc\0");
        QTest::newRow("garbage around the section")
            << Kind::File << around << QStringLiteral("kept") << 1
            << QByteArray(around).replace("Server=kept", "Server=new");
        const QByteArray comment("; a comment line, one of many that make the file 10 MB long\n");
        // The division gives a whole number of comments, so the filler ends in a line break and
        // the header after it starts a line.
        const QByteArray filler = comment.repeated(10'000'000 / comment.size());
        QTest::newRow("10 MB") << Kind::File << filler + "[Settings]\nServer=far\n"
                               << QStringLiteral("far") << 1 << filler + "[Settings]\nServer=new\n";
        QTest::newRow("no section")
            << Kind::File << QByteArray("Server=orphan\nDatabase=db") << defaultServer << 1
            << QByteArray("Server=orphan\nDatabase=db\n[Settings]\nServer=new\n");
        // The value is read as the C string it is handed back as, which ends at the NUL.
        QTest::newRow("NUL in the value")
            << Kind::File << QByteArrayLiteral("[Settings]\nServer=a\0b\n") << QStringLiteral("a")
            << 1 << QByteArray("[Settings]\nServer=new\n");
        // Reading and writing both go by the first of the lines. If the writer changed the second,
        // a read would go on giving the old value.
        QTest::newRow("repeated key")
            << Kind::File << QByteArray("[Settings]\nServer=first\nSERVER=second\n")
            << QStringLiteral("first") << 1
            << QByteArray("[Settings]\nServer=new\nSERVER=second\n");

        const QByteArray old("[Settings]\nServer=old\n");
        // From here on the write is refused and the last column is not used: what has to be there
        // afterwards is the snapshot taken before.
        QTest::newRow("a folder") << Kind::Folder << QByteArray() << defaultServer << 0
                                  << QByteArray();
        QTest::newRow("a FIFO") << Kind::Fifo << QByteArray() << defaultServer << 0 << QByteArray();
        QTest::newRow("unreadable")
            << Kind::Unreadable << old << defaultServer << 0 << QByteArray();
        QTest::newRow("read fails")
            << Kind::ReadFails << QByteArray() << defaultServer << 0 << QByteArray();
        QTest::newRow("in a read-only folder")
            << Kind::InReadOnlyFolder << old << QStringLiteral("old") << 0 << QByteArray();
        // The old content stands at the start of the file, yet the default is expected: a file of
        // this size is given up as a whole, for reading as for writing.
        QTest::newRow("1 TiB, nearly all hole")
            << Kind::Huge << old << defaultServer << 0 << QByteArray();
    }
    void badFilesReadSensiblyAndAreNeverDestroyed()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedRead);
        QFETCH(qint32, expectedWrite);
        QFETCH(QByteArray, expectedAfter);

        // A folder for this row alone holds nothing but its file, so the list of entries is exact,
        // and making it read-only touches no other case.
        QTemporaryDir own;
        const QString file = own.filePath(QStringLiteral("Sarvelo.ini"));
        switch (kind) {
        case Kind::Folder:
            QVERIFY(QDir(own.path()).mkdir(QStringLiteral("Sarvelo.ini")));
            break;
        case Kind::Fifo:
            if (!makeFifo(file))
                QSKIP("this platform's file system has no FIFOs");
            break;
        case Kind::ReadFails:
            if (!makeFileWhoseReadsFail(file))
                QSKIP("this platform's file system has no file that opens and fails every read");
            break;
        default:
            writeFile(file, content);
        }
        // The permissions go only after writeFile has filled the file, as the file could not be
        // opened for writing without them.
        if (kind == Kind::Unreadable && !makeUnreadable(file))
            QSKIP("this platform's file permissions do not keep a file from being read");
        // Growing the file to 1099511627776 bytes leaves a hole behind the content, which takes
        // hardly any room on a file system that supports holes.
        if (kind == Kind::Huge)
            QVERIFY(QFile::resize(file, qint64(1) << 40));
        // This snapshot and the later one are both taken outside the block below, under the same
        // permissions. Root then reads the bytes of an unreadable file both times, another user
        // gets "unreadable" both times, and the two can be compared.
        const QByteArray before = snapshot(file);
        const QStringList entries = entriesOf(own.path());
        {
            // The guards are made only in the rows that need them. They end with the block, also
            // when a QSKIP or a failed comparison returns early, so the temporary folder can be
            // deleted.
            std::optional<ReadOnlyFolder> readOnly;
            std::optional<WithoutPermissionOverride> withoutOverride;
            if (kind == Kind::InReadOnlyFolder && !readOnly.emplace(own.path()).holds())
                QSKIP("this file system cannot make a folder read-only for root");
            if (kind == Kind::Unreadable && !withoutOverride.emplace().holds())
                QSKIP("root's permission to read every file cannot be set aside here");
            QCOMPARE(read(file, QStringLiteral("Server"), defaultServer), expectedRead);
            QCOMPARE(write(file, QStringLiteral("Server"), QStringLiteral("new")), expectedWrite);
        }
        QCOMPARE(snapshot(file), expectedWrite == 1 ? expectedAfter : before);
        // Neither a lock nor a half-written copy is left behind.
        QCOMPARE(entriesOf(own.path()), entries);
    }

    void twoCopiesWritingAtOnceKeepEveryKey()
    {
        // faultIn expects exactly these lines at the top of the file, so a change here needs one
        // there.
        writeFile(path, "; kept comment\n[Settings]\nDatabase=kept\n");
        constexpr int count = 300;
        QProcess copies[2];
        for (int i = 0; i < 2; ++i)
            startCopy(copies[i], QStringLiteral("write"),
                      {path, copyKeys[i], QString::number(count)});
        // The first number a copy writes is 0, so -1 lets it pass.
        int last[2] = {-1, -1};
        // The file is looked at as often as possible during the writes, to catch a broken state
        // that the next write would cover up.
        while (!finished(copies[0]) || !finished(copies[1])) {
            // Windows opens no file while it is being replaced: a look at that moment sees
            // nothing, which loses no key.
            const QByteArray content = contentOf(path);
            if (content == "<unreadable>")
                continue;
            const QByteArray fault = faultIn(content, last);
            QVERIFY2(fault.isEmpty(), fault.constData());
        }
        for (QProcess& copy : copies) {
            QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
            QVERIFY2(copy.exitCode() == 0, "a write failed");
        }
        // The loop may end before it has seen the last writes, so the file is looked at once more.
        // Each copy's last number is 299.
        const QByteArray fault = faultIn(contentOf(path), last);
        QVERIFY2(fault.isEmpty(), fault.constData());
        QCOMPARE(last[0], count - 1);
        QCOMPARE(last[1], count - 1);
    }

    void aWriteWaitsForTheLockOnlySoLong()
    {
        const QByteArray old("[Settings]\nServer=old\n");
        writeFile(path, old);
        QProcess holder;
        startCopy(holder, QStringLiteral("hold"), {path});
        // A write made before the lock is taken could go through, and the case would prove
        // nothing.
        QVERIFY(holder.waitForReadyRead());
        QCOMPARE(holder.readAll().trimmed(), QByteArray("locked"));
        // The holder's input stays open, so the lock is not let go. The write has to give up by
        // itself and return 0.
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("new")), 0);
        QCOMPARE(contentOf(path), old);

        // A copy killed while it held the lock leaves the lock file, which the next write takes.
        holder.kill();
        // QLockFile takes over a lock at once only if the process named in it no longer runs, so
        // the holder has to be gone first.
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFile::exists(path + QStringLiteral(".lock")));
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("new")), 1);
        QCOMPARE(read(path, QStringLiteral("Server")), QStringLiteral("new"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    // The file beside the program is used where this user may keep it; where the folder or file
    // is another account's or read-only, its values are shown until this user saves a choice,
    // which from then on lives in the user's own file and is what the next start shows.
    void eachUserKeepsTheirOwnChoice_data()
    {
        QTest::addColumn<Portable>("folderKind");
        QTest::addColumn<bool>("fileBeside");
        QTest::addColumn<QString>("firstShown");
        QTest::addColumn<bool>("keptBeside");
        const QString kept = QStringLiteral("kept");
        QTest::newRow("own folder") << Portable::Own << false << defaultServer << true;
        QTest::newRow("own folder holding the file") << Portable::Own << true << kept << true;
        QTest::newRow("own folder, read-only file")
            << Portable::ReadOnlyFile << true << kept << false;
        QTest::newRow("read-only folder holding the file")
            << Portable::ReadOnly << true << kept << false;
        QTest::newRow("read-only folder without it")
            << Portable::ReadOnly << false << defaultServer << false;
        QTest::newRow("read-only folder with a stale probe")
            << Portable::ReadOnlyWithStaleProbe << true << kept << false;
        QTest::newRow("another account's folder and file")
            << Portable::AnotherAccounts << true << kept << false;
    }
    void eachUserKeepsTheirOwnChoice()
    {
        QFETCH(Portable, folderKind);
        QFETCH(bool, fileBeside);
        QFETCH(QString, firstShown);
        QFETCH(bool, keptBeside);
        QTemporaryDir portable;
        QTemporaryDir home;
        const QString program = portable.filePath(QStringLiteral("sarvelo.exe"));
        const QString beside = portable.filePath(QStringLiteral("sarvelo.ini"));
        const QString config = home.filePath(QStringLiteral("config"));
        const QString userFile =
            config + u'/' + userSettingsFolderName + QStringLiteral("/sarvelo.ini");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        if (fileBeside)
            writeFile(beside, "[Settings]\nServer=kept\n");
        // The name an earlier writability test used, left behind as if by a copy that crashed.
        if (folderKind == Portable::ReadOnlyWithStaleProbe)
            writeFile(portable.filePath(QStringLiteral(".sarvelo-probe")), "");
        if (folderKind == Portable::AnotherAccounts &&
            !(giveToAnotherAccount(portable.path()) &&
              (!fileBeside || giveToAnotherAccount(beside))))
            QSKIP("only root can give a folder to another account, and only where there are any");
        const QByteArray before = snapshot(beside);
        QStringList entries = entriesOf(portable.path());
        {
            std::optional<ReadOnlyFile> lockedFile;
            if (folderKind == Portable::ReadOnlyFile && !lockedFile.emplace(beside).holds())
                QSKIP("this file system cannot make a file read-only for root");
            const bool readOnlyFolder =
                folderKind == Portable::ReadOnly || folderKind == Portable::ReadOnlyWithStaleProbe;
            std::optional<ReadOnlyFolder> locked;
            if (readOnlyFolder && !locked.emplace(portable.path()).holds())
                QSKIP("this file system cannot make a folder read-only for root");
            QCOMPARE(serverShownBy(program, config), firstShown);
            // Reading looks; only a write makes the user's folder.
            QVERIFY(!QFileInfo::exists(config));
            const int took = signInBy(program, config, QStringLiteral("remembered"));
            QVERIFY2(took >= 0, "a write failed");
            // Well short of the 5 s a write waits for a lock another copy holds.
            QVERIFY2(took < 2500, qPrintable(QString::number(took) + " ms"));
            QCOMPARE(serverShownBy(program, config), QStringLiteral("remembered"));
        }
        if (keptBeside) {
            QCOMPARE(read(beside, QStringLiteral("Server")), QStringLiteral("remembered"));
            QVERIFY(!QFileInfo::exists(config));
            if (!fileBeside)
                entries.append(QStringLiteral("sarvelo.ini"));
        } else {
            QCOMPARE(read(userFile, QStringLiteral("Server")), QStringLiteral("remembered"));
            QCOMPARE(snapshot(beside), before);
        }
        entries.sort();
        // Neither a probe, a lock nor a half-written copy is left in the program's folder.
        QCOMPARE(entriesOf(portable.path()), entries);
    }

    // A program under Program Files is the installed one, whose folder takes no user's settings
    // even where this user could write there.
    void theInstalledProgramKeepsSettingsPerUserOnly()
    {
        const QString installed = newProgramFilesFolder();
        if (installed.isEmpty())
            QSKIP(
                "the Linux package's own test installs the program where it is the installed one");
        const auto removeInstalled = qScopeGuard([&] { QDir(installed).removeRecursively(); });
        QTemporaryDir home;
        const QString program = installed + QStringLiteral("/sarvelo.exe");
        const QString beside = installed + QStringLiteral("/sarvelo.ini");
        const QString config = home.filePath(QStringLiteral("config"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        writeFile(beside, "[Settings]\nServer=planted\n");
        const QStringList entries = entriesOf(installed);
        QCOMPARE(serverShownBy(program, config), defaultServer);
        QVERIFY(signInBy(program, config, QStringLiteral("remembered")) >= 0);
        QCOMPARE(serverShownBy(program, config), QStringLiteral("remembered"));
        QCOMPARE(read(config + u'/' + userSettingsFolderName + QStringLiteral("/sarvelo.ini"),
                      QStringLiteral("Server")),
                 QStringLiteral("remembered"));
        QCOMPARE(contentOf(beside), QByteArray("[Settings]\nServer=planted\n"));
        QCOMPARE(entriesOf(installed), entries);
    }

    // Which servers, databases and logins a user works with is nobody else's business, whatever
    // the umask.
    void newSettingsFilesAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("the user's own file, its folders made") << false;
        QTest::newRow("the file beside the program") << true;
    }
    void newSettingsFilesAreTheOwnersAlone()
    {
        QFETCH(bool, beside);
        if (modeOf(QCoreApplication::applicationFilePath()).isEmpty())
            QSKIP("Windows keeps the user's profile folder private by its own access rules");
        QTemporaryDir portable;
        QTemporaryDir home;
        const QString program = portable.filePath(QStringLiteral("sarvelo"));
        const QString config = home.filePath(QStringLiteral("made/config"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const WithUmask usualUmask(022);
        {
            std::optional<ReadOnlyFolder> locked;
            if (!beside && !locked.emplace(portable.path()).holds())
                QSKIP("this file system cannot make a folder read-only for root");
            QVERIFY(signInBy(program, config, QStringLiteral("private")) >= 0);
        }
        if (beside) {
            QCOMPARE(modeOf(portable.filePath(QStringLiteral("sarvelo.ini"))),
                     QStringLiteral("600"));
            return;
        }
        for (const QString& folder :
             {home.filePath(QStringLiteral("made")), config, config + QStringLiteral("/sarvelo")})
            QCOMPARE(modeOf(folder), QStringLiteral("700"));
        QCOMPARE(modeOf(config + QStringLiteral("/sarvelo/sarvelo.ini")), QStringLiteral("600"));
    }

    // The user's folder is taken from the environment only where it names an absolute path; with
    // no home at all nothing is kept, rather than a file in the root or the current folder.
    void theUsersFolderFollowsTheBaseDirectoryRules_data()
    {
        QTest::addColumn<std::optional<QString>>("configHome"); // relative to the work folder
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<QString>("expected"); // relative to the work folder; empty: none
        const QString underHome = QStringLiteral("home/.config/sarvelo/sarvelo.ini");
        QTest::newRow("absolute XDG_CONFIG_HOME")
            << std::optional(QStringLiteral("/config")) << true
            << QStringLiteral("config/sarvelo/sarvelo.ini");
        QTest::newRow("relative XDG_CONFIG_HOME")
            << std::optional(QStringLiteral("config")) << true << underHome;
        QTest::newRow("empty XDG_CONFIG_HOME") << std::optional(QString()) << true << underHome;
        QTest::newRow("no XDG_CONFIG_HOME") << std::optional<QString>() << true << underHome;
        QTest::newRow("no home and no account entry")
            << std::optional<QString>() << false << QString();
    }
    void theUsersFolderFollowsTheBaseDirectoryRules()
    {
        QFETCH(std::optional<QString>, configHome);
        QFETCH(bool, withHome);
        QFETCH(QString, expected);
        if (userSettingsFolderName != QStringLiteral("sarvelo"))
            QSKIP("Windows names the user's folder by APPDATA alone");
        const QStringList asAccountWithoutEntry = withHome ? QStringList() : accountWithoutEntry();
        if (!withHome && asAccountWithoutEntry.isEmpty())
            QSKIP("only root can run a program as an account with no entry");
        QTemporaryDir work;
        // Anyone may make files in the work folder, the current folder of the copy.
        QVERIFY(QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777)));
        const QString portable = work.filePath(QStringLiteral("portable"));
        QVERIFY(QDir(work.path()).mkdir(QStringLiteral("portable")));
        const QString program = portable + QStringLiteral("/sarvelo");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("HOME"));
        if (configHome)
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome->startsWith(u'/')
                                                                      ? work.path() + *configHome
                                                                      : *configHome);
        if (withHome)
            environment.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
        const QStringList before = filesUnder(work.path());
        const bool rootHadConfig = QFileInfo::exists(QStringLiteral("/.config"));
        {
            // The account without an entry owns nothing: the folder is not its own as it is.
            std::optional<ReadOnlyFolder> locked;
            if (withHome && !locked.emplace(portable).holds())
                QSKIP("this file system cannot make a folder read-only for root");
            QProcessEnvironment remember = environment;
            remember.insert(QStringLiteral("REMEMBER_SERVER"), QStringLiteral("mine"));
            QProcessEnvironment show = environment;
            show.insert(QStringLiteral("READ_SERVER"), QStringLiteral("1"));
            QProcessEnvironment where = environment;
            where.insert(QStringLiteral("PRINT_SETTINGS_PATH_TO_WRITE"), QStringLiteral("1"));
            const QStringList command = asAccountWithoutEntry + QStringList{program};
            const CopyRun target = runCopy(command, where, work.path());
            QCOMPARE(target.exitCode, 0);
            QCOMPARE(target.output, expected.isEmpty() ? QString() : work.filePath(expected));
            QCOMPARE(runCopy(command, remember, work.path()).exitCode, expected.isEmpty() ? 1 : 0);
            const CopyRun shown = runCopy(command, show, work.path());
            QCOMPARE(shown.exitCode, 0);
            QCOMPARE(shown.output, expected.isEmpty() ? defaultServer : QStringLiteral("mine"));
        }
        QStringList after = filesUnder(work.path());
        if (!expected.isEmpty()) {
            QCOMPARE(read(work.filePath(expected), QStringLiteral("Server")),
                     QStringLiteral("mine"));
            after.removeOne(expected);
        }
        QCOMPARE(after, before);
        QCOMPARE(QFileInfo::exists(QStringLiteral("/.config")), rootHadConfig);
    }

    // Only a lock another copy holds is worth waiting for: one that cannot be made never will be.
    // A folder that turns read-only between a sign-in's reads and its writes does not send the
    // writes elsewhere: one sign-in, one file.
    void theFileIsDecidedOncePerProcess()
    {
        QTemporaryDir portable;
        QTemporaryDir home;
        const QString program = portable.filePath(QStringLiteral("sarvelo.exe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QProcess copy;
        QProcessEnvironment environment =
            copyEnvironment(home.filePath(QStringLiteral("config")),
                            QStringLiteral("SETTINGS_COPY"), QStringLiteral("decide"));
        copy.setProcessEnvironment(environment);
        copy.start(program, {});
        QVERIFY(copy.waitForReadyRead());
        const QString read = QString::fromLocal8Bit(copy.readLine()).trimmed();
        QCOMPARE(QDir::fromNativeSeparators(read),
                 portable.filePath(QStringLiteral("sarvelo.ini")));
        const ReadOnlyFolder locked(portable.path());
        if (!locked.holds())
            QSKIP("this file system cannot make a folder read-only for root");
        copy.write("\n");
        QVERIFY(copy.waitForFinished());
        QCOMPARE(QString::fromLocal8Bit(copy.readAllStandardOutput()), read);
    }

    void aWriteThatCannotMakeItsLockFailsAtOnce_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        QTest::newRow("missing folder") << false;
    }
    void aWriteThatCannotMakeItsLockFailsAtOnce()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir own;
        const QString target = readOnly ? own.filePath(QStringLiteral("Sarvelo.ini"))
                                        : own.filePath(QStringLiteral("missing/Sarvelo.ini"));
        std::optional<ReadOnlyFolder> locked;
        if (readOnly && !locked.emplace(own.path()).holds())
            QSKIP("this file system cannot make a folder read-only for root");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(write(target, QStringLiteral("Server"), QStringLiteral("new")), 0);
        // Well short of the 5 s a write waits for a lock another copy holds.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed()) + " ms"));
        QVERIFY(entriesOf(own.path()).isEmpty());
    }

    void theFileIsNamedAfterTheExecutable()
    {
        QCOMPARE(settingsFilePath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/settings_file.ini"));
        // A renamed copy keeps its own file beside it.
        QTemporaryDir other;
        // The two dots show that only the last ending is replaced: the file is Renamed.Tool.ini
        // and not Renamed.ini.
        const QString renamed = other.filePath(QStringLiteral("Renamed.Tool.exe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), renamed));
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PRINT_SETTINGS_PATH"), QStringLiteral("1"));
        copy.setProcessEnvironment(environment);
        copy.start(renamed, {});
        QVERIFY(copy.waitForFinished());
        QCOMPARE(QString::fromLocal8Bit(copy.readAllStandardOutput()),
                 other.filePath(QStringLiteral("Renamed.Tool.ini")));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("PRINT_SETTINGS_PATH")) {
        fputs(settingsFilePath().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (qEnvironmentVariableIsSet("PRINT_SETTINGS_PATH_TO_WRITE")) {
        fputs(settingsFilePathToWrite().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (qEnvironmentVariableIsSet("READ_SERVER")) {
        fputs(read(settingsFilePath(), QStringLiteral("Server"), defaultServer).toLocal8Bit(),
              stdout);
        return 0;
    }
    // The three writes of a sign-in, each to the file to write, as the login dialog makes them.
    if (qEnvironmentVariableIsSet("REMEMBER_SERVER")) {
        QElapsedTimer timer;
        timer.start();
        bool written = true;
        for (const char* key : {"Server", "Database", "Username"})
            written = write(settingsFilePathToWrite(), QString::fromLatin1(key),
                            qEnvironmentVariable("REMEMBER_SERVER")) == 1 &&
                      written;
        fputs(QByteArray::number(timer.elapsed()).constData(), stdout);
        return written ? 0 : 1;
    }
    const QString copy = qEnvironmentVariable("SETTINGS_COPY");
    const QStringList arguments = application.arguments();
    if (copy == QStringLiteral("write") && arguments.size() == 4)
        return writeMany(arguments[1], arguments[2], arguments[3].toInt());
    if (copy == QStringLiteral("hold") && arguments.size() == 2)
        return holdLock(arguments[1]);
    if (copy == QStringLiteral("decide"))
        return printReadThenWritePath();
    SettingsFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_file.moc"
