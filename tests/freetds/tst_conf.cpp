/*
 * Compares this program's reading of the freetds.conf files with FreeTDS's own. Before Qt starts,
 * main moves the process into private mount and network namespaces, and initTestCase then mounts
 * temporary files over the account's home and the system's file. Each row writes the candidate
 * files, calls freeTdsServerConf, runs tsql for the same name and parses the log it leaves. Both
 * readers must name the same file and yield the same settings.
 */
#include "db/FreeTdsConf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString systemFile = QStringLiteral("/etc/freetds/freetds.conf");

// What FreeTDS reports of its read, in the log TDSDUMPCONFIG names.
struct FreeTdsRead {
    // Empty when no file held the section.
    QString file;
    db::FreeTdsSettings global;
    db::FreeTdsSettings own;
};

// Walks the log with a pointer to the map being filled. A "Looking for section" line picks the
// map, the setting lines after it fill that map, and a "Success" line names the file. [global]
// gathers over all files read, while the section's own settings start afresh at every search.
// Setting lines before the first search belong to no section and are skipped.
FreeTdsRead readOfLog(const QByteArray& log)
{
    // The last dot ends the log's sentence and is not part of the path: "defined in
    // /etc/freetds/freetds.conf." yields /etc/freetds/freetds.conf.
    static const QRegularExpression success(QStringLiteral("^config\\.c:\\d+:Success: \\[.*\\] "
                                                           "defined in (.*)\\.$"));
    static const QRegularExpression looking(
        QStringLiteral("^config\\.c:\\d+:Looking for section (.*)\\.$"));
    static const QRegularExpression setting(QStringLiteral("^config\\.c:\\d+:\\t(.*) = '(.*)'$"));
    FreeTdsRead read;
    db::FreeTdsSettings* settings = nullptr;
    for (const QByteArray& rawLine : log.split('\n')) {
        const QString line = QString::fromUtf8(rawLine);
        if (const auto match = success.match(line); match.hasMatch()) {
            read.file = match.captured(1);
        } else if (const auto match = looking.match(line); match.hasMatch()) {
            read.own.clear();
            settings = match.captured(1) == u"global" ? &read.global : &read.own;
        } else if (const auto match = setting.match(line); match.hasMatch() && settings) {
            settings->insert(match.captured(1).toUtf8(), match.captured(2).toUtf8());
        }
    }
    // Without a success line no section was found, so nothing gathered during the searches may
    // count as its settings.
    if (read.file.isEmpty())
        read.own.clear();
    return read;
}

QByteArray header(const QByteArray& name)
{
    // tsql really tries to connect to a section it finds. Nothing listens on port 1 in the new
    // network namespace, so the attempt fails and tsql exits.
    return "[" + name + "]\n\thost = 127.0.0.1\n\tport = 1\n";
}

} // namespace

// Which freetds.conf and which section a typed server name reaches: as this program reads the
// files, and as FreeTDS itself reports it. The test's files stand in for the user's and the
// system's, in a mount namespace of its own; in a network namespace of its own, a name no file
// holds is looked up nowhere else.
class FreeTdsConfTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The directory the password database names, not $HOME. After initTestCase it shows a
    // temporary folder's contents.
    QString home;

    // Maps the short names used in the "found" column to paths; an unknown tag gives an empty
    // string.
    QString fileOf(const QString& tag) const
    {
        if (tag == u"FREETDSCONF")
            return dir.filePath(QStringLiteral("named.conf"));
        if (tag == u"FREETDS")
            return dir.filePath(QStringLiteral("freetds/etc/freetds.conf"));
        if (tag == u"home")
            return home + QStringLiteral("/.freetds.conf");
        return tag == u"system" ? systemFile : QString();
    }

    // The reverse of fileOf, for readable comparisons. A path outside the four comes back as it is
    // and so appears in the failure message, and an empty one stays empty, which is what rows
    // without a match expect.
    QString tagOf(const QString& file) const
    {
        for (const char* tag : {"FREETDSCONF", "FREETDS", "home", "system"})
            if (!file.isEmpty() && fileOf(QLatin1String(tag)) == file)
                return QLatin1String(tag);
        return file;
    }

    static void write(const QString& path, const QByteArray& text)
    {
        // Rewrites the file in place. The bind mount over the system's file is tied to this very
        // file, so replacing it by a rename would leave the old text visible there. A failed check
        // returns from this helper alone, not from its caller.
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                 qPrintable(file.errorString()));
        QCOMPARE(file.write(text), text.size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        const passwd* account = getpwuid(getuid());
        QVERIFY2(account && account->pw_dir, "the password database names no home directory");
        home = QString::fromLocal8Bit(account->pw_dir);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("freetds/etc"))));
        // Created now because a file can be bind-mounted only if it exists; the rows fill it
        // later.
        write(dir.filePath(QStringLiteral("system.conf")), {});
        const auto bind = [](const QString& from, const QString& onto) {
            return mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(),
                         nullptr, MS_BIND, nullptr) == 0;
        };
        // The mount also needs an existing file to cover.
        QVERIFY2(QFile::exists(systemFile),
                 qPrintable(systemFile + " is missing: install freetds-common"));
        // From here on the real home and system file are hidden from this process and from the
        // tsql it starts, and from no one else.
        QVERIFY2(bind(dir.filePath(QStringLiteral("home")), home) &&
                     bind(dir.filePath(QStringLiteral("system.conf")), systemFile),
                 std::strerror(errno));
    }

    void sectionFound_data()
    {
        // Null and empty differ in the first two columns: null leaves the variable unset, while
        // empty text sets it and writes an empty file. In the other two both give an empty file.
        QTest::addColumn<QByteArray>("named");   // FREETDSCONF's file; null: unset
        QTest::addColumn<QByteArray>("freetds"); // $FREETDS/etc/freetds.conf; null: unset
        QTest::addColumn<QByteArray>("user");    // the home directory's .freetds.conf
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // the file that holds the section; empty: none

        const QByteArray prod = header("prod");
        const QByteArray none;
        QTest::newRow("FREETDSCONF's file first") << prod << prod << prod << prod << "prod"
                                                  << "FREETDSCONF";
        QTest::newRow("then $FREETDS/etc")
            << QByteArray("[other]\n") << prod << prod << prod << "prod"
            << "FREETDS";
        // QByteArray("") is empty but not null, so FREETDS is set here and its file is read
        // without success before the home directory's.
        QTest::newRow("then the account's home") << none << QByteArray("") << prod << prod << "prod"
                                                 << "home";
        QTest::newRow("then the system's")
            << none << none << QByteArray("[other]\n") << prod << "prod"
            << "system";
        QTest::newRow("in none") << header("other") << header("other") << header("other")
                                 << header("other") << "prod"
                                 << "";
        // The section turns up in the home directory's file, so the system's [global] with its
        // "require" must not be in the result. The three files before it all add to the global
        // settings.
        QTest::newRow("[global] of every file read on the way")
            << QByteArray("[global]\n\tencryption = off\n\ttds version = 7.2\n")
            << QByteArray("[GLOBAL]\n\ttds version = 7.3\n") << QByteArray("[global]\n") + prod
            << QByteArray("[global]\n\tencryption = require\n") << "prod"
            << "home";
        QTest::newRow("ASCII letters without case")
            << header("PrOd") << none << none << none << "pRoD"
            << "FREETDSCONF";
        // Case is ignored for ASCII alone: a capital and a small umlaut are different names.
        QTest::newRow("other letters only in their own case")
            << header("Ärger") << none << none << none << "ärger"
            << "";
        QTest::newRow("other letters in the same case")
            << header("Ärger") << none << none << none << "Ärger"
            << "FREETDSCONF";
        QTest::newRow("a comment after the header")
            << QByteArray("[prod] ; mine\n\thost = 127.0.0.1 # here\n\tport = 1;x\n") << none
            << none << none << "prod"
            << "FREETDSCONF";
        QTest::newRow("an indented header, CRLF")
            << QByteArray("  [prod]\r\n\thost = 127.0.0.1\r\n\tport = 1\r\n") << none << none
            << none << "prod"
            << "FREETDSCONF";
        QTest::newRow("commented out")
            << QByteArray("; [prod]\n# [prod]\n\thost = x\n") << none << none << prod << "prod"
            << "system";
        // The header [a=b] names the section "a", as this row and the next show from both sides.
        QTest::newRow("= ends a header, the name typed whole")
            << header("a=b") << none << none << none << "a=b"
            << "";
        QTest::newRow("= ends a header, the name before it")
            << header("a=b") << none << none << none << "a"
            << "FREETDSCONF";
        QTest::newRow("a blank after [ kept") << header(" prod") << none << none << none << "prod"
                                              << "";
        QTest::newRow("a blank before ] kept") << header("prod ") << none << none << none << "prod"
                                               << "";
        // A run of blanks in the file shrinks to one, but the typed name is not altered, so it has
        // to be typed with a single blank to match.
        QTest::newRow("two blanks read as one, typed as two")
            << header("my  db") << none << none << none << "my  db"
            << "";
        QTest::newRow("two blanks read as one, typed as one")
            << header("my \t db") << none << none << none << "my db"
            << "FREETDSCONF";
        QTest::newRow("; and # in a header") << header("a;b#c") << none << none << none << "a;b#c"
                                             << "FREETDSCONF";
        // One read takes at most 255 bytes: the bracket and 254 letters, so the name is cut to 254
        // and needs no closing bracket. In the row after, the tab, "host" and " = " make 8 bytes
        // and the 247 letters fill up the 255, so "[prod]" begins the next read and counts as a
        // header.
        QTest::newRow("a header past 255 bytes") << header(QByteArray(300, 'a')) << none << none
                                                 << none << QString(254, u'a') << "FREETDSCONF";
        // The rest of a line past FreeTDS's buffer is read as a line of its own.
        QTest::newRow("a setting past 255 bytes")
            << QByteArray("[x]\n\thost = " + QByteArray(247, 'h') + "[prod]\n") << none << none
            << none << "prod"
            << "FREETDSCONF";
        // The length is spelled out because a plain C string would end at the NUL. The header is
        // read as "[pr", which names the section "pr".
        QTest::newRow("a NUL ends a line")
            << QByteArray("[x]\n[pr\0od]\n", 13) << none << none << none << "pr"
            << "FREETDSCONF";
    }

    void sectionFound()
    {
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, freetds);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each variable is kept in two places: this process's environment for freeTdsServerConf,
        // and the copy handed to tsql. Both are cleared first so that nothing from the caller or
        // an earlier row remains.
        qunsetenv("FREETDSCONF");
        qunsetenv("FREETDS");
        environment.remove(QStringLiteral("FREETDSCONF"));
        environment.remove(QStringLiteral("FREETDS"));
        if (!named.isNull()) {
            write(fileOf(QStringLiteral("FREETDSCONF")), named);
            qputenv("FREETDSCONF", QFile::encodeName(fileOf(QStringLiteral("FREETDSCONF"))));
            environment.insert(QStringLiteral("FREETDSCONF"),
                               fileOf(QStringLiteral("FREETDSCONF")));
        }
        if (!freetds.isNull()) {
            write(fileOf(QStringLiteral("FREETDS")), freetds);
            // FREETDS names the directory above etc/freetds.conf, not the file itself.
            qputenv("FREETDS", QFile::encodeName(dir.filePath(QStringLiteral("freetds"))));
            environment.insert(QStringLiteral("FREETDS"), dir.filePath(QStringLiteral("freetds")));
        }
        // These two are written for every row, even when empty, to wipe out the previous row's
        // text. The second is seen at the system path through the bind mount.
        write(fileOf(QStringLiteral("home")), user);
        write(dir.filePath(QStringLiteral("system.conf")), system);

        const db::FreeTdsServerConf conf = db::freeTdsServerConf(typed);
        QCOMPARE(tagOf(conf.file), found);

        const QString log = dir.filePath(QStringLiteral("config.log"));
        // A log from an earlier row must not pass for this one's.
        QFile::remove(log);
        environment.insert(QStringLiteral("TDSDUMPCONFIG"), log);
        QProcess tsql;
        tsql.setProcessEnvironment(environment);
        // User and password are given so that tsql has nothing to prompt for.
        tsql.start(QStringLiteral("tsql"),
                   {QStringLiteral("-S"), typed, QStringLiteral("-U"), QStringLiteral("sa"),
                    QStringLiteral("-P"), QStringLiteral("none")});
        QVERIFY2(tsql.waitForStarted(), qPrintable("tsql (freetds-bin): " + tsql.errorString()));
        // End of input keeps tsql from waiting for statements.
        tsql.closeWriteChannel();
        // The exit code is left unchecked, as the login is bound to fail and only the log matters.
        QVERIFY(tsql.waitForFinished());
        QFile logFile(log);
        QVERIFY2(logFile.open(QIODevice::ReadOnly), "FreeTDS wrote no TDSDUMPCONFIG log");
        const FreeTdsRead read = readOfLog(logFile.readAll());
        // Holds the row's expectation against FreeTDS itself, so a wrong idea of its rules in the
        // table fails too.
        QCOMPARE(tagOf(read.file), found);
        QCOMPARE(conf.global, read.global);
        QCOMPARE(conf.own, read.own);
    }
};

int main(int argc, char** argv)
{
    // Needs root. It comes before any Qt object because unshare acts on the calling thread, and
    // threads started earlier would stay in the old namespaces. Making every mount private keeps
    // the bind mounts of initTestCase from spreading to the rest of the system.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::printf("FAIL: the test's own mount and network namespaces: %s (it runs as root)\n",
                    std::strerror(errno));
        return 1;
    }
    QCoreApplication app(argc, argv);
    FreeTdsConfTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_conf.moc"
