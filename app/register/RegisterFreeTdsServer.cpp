// Names a server whose certificate FreeTDS checks, in the user's ~/.freetds.conf:
//   --server NAME --host HOST [--port N | --instance I] [--ca-file FILE]
// writes [NAME] with the whole session encrypted and the certificate checked against FILE (or
// the system's trusted authorities) and against HOST. FreeTDS's registration runs it for its
// --server form, under its own name.
#include "app/register/FreeTdsSectionEdit.h"
#include "db/FreeTdsConf.h"
#include "db/FreeTdsConfFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString systemAuthorities = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

// The name the program was started under, which begins its error messages; main() sets it before
// anything can fail.
QByteArray command;

void say(const QString& text, FILE* stream = stdout)
{
    std::fputs(qPrintable(text + u'\n'), stream);
}

// Ends with status 1, for a request that cannot be carried out; usage() ends with 2, for a
// malformed command line.
[[noreturn]] void fail(const QString& text)
{
    say(QString::fromLocal8Bit(command) + QStringLiteral(": ") + text, stderr);
    std::exit(1);
}

[[noreturn]] void usage()
{
    say(QStringLiteral("usage: %1 --server NAME --host HOST [--port N | --instance I] "
                       "[--ca-file FILE]")
            .arg(QString::fromLocal8Bit(command)),
        stderr);
    std::exit(2);
}

// Reads the arguments as pairs of option and value, starting after the program name. An unknown
// option, or a last one without its value, ends in usage(), as does a missing or empty server or
// host. An option given twice keeps its last value.
QMap<QString, QString> options(const QStringList& arguments)
{
    static const QStringList known{"--server", "--host", "--port", "--instance", "--ca-file"};
    QMap<QString, QString> given;
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (!known.contains(arguments[i]) || i + 1 >= arguments.size())
            usage();
        given.insert(arguments[i], arguments[i + 1]);
    }
    if (given.value(QStringLiteral("--server")).isEmpty() ||
        given.value(QStringLiteral("--host")).isEmpty())
        usage();
    return given;
}

// The settings of the section, each checked to read back whole.
QList<FreeTdsSetting> sectionSettings(const QMap<QString, QString>& given, const QString& caFile)
{
    const QByteArray port = given.value(QStringLiteral("--port")).toUtf8();
    const QByteArray instance = given.value(QStringLiteral("--instance")).toUtf8();
    // A port and an instance exclude each other: the one given removes the other.
    QList<FreeTdsSetting> settings{{"host", given.value(QStringLiteral("--host")).toUtf8()}};
    // With --port 1433 the section gets port = 1433, and the empty instance tells the edit to
    // remove that line. With neither option given, neither key is in the list, and the lines the
    // section already has stay.
    if (!port.isEmpty())
        settings << FreeTdsSetting{"port", port} << FreeTdsSetting{"instance", {}};
    if (!instance.isEmpty())
        settings << FreeTdsSetting{"instance", instance} << FreeTdsSetting{"port", {}};
    settings << FreeTdsSetting{"encryption", "require"}
             << FreeTdsSetting{"check certificate hostname", "yes"}
             << FreeTdsSetting{"ca file", caFile.toUtf8()};
    // Empty values stand for removals and are never written, so they are not checked.
    for (const FreeTdsSetting& setting : settings)
        if (!setting.value.isEmpty() && !freeTdsReadsSetting(setting))
            fail(QStringLiteral("FreeTDS would not read this %1 whole: '%2' (it ends a value at "
                                "; or #, drops blanks at either end, reads a run of them as "
                                "one, and reads 255 bytes of a line at most)")
                     .arg(QString::fromUtf8(setting.key), QString::fromUtf8(setting.value)));
    return settings;
}

// Returns an absolute path, because the configuration may later be read from a different working
// directory. The default file goes through the same checks as a named one, but has its own message
// when it is missing.
QString checkedCaFile(QString caFile)
{
    if (caFile.isEmpty()) {
        caFile = systemAuthorities;
        if (!QFileInfo(caFile).isReadable())
            fail(QStringLiteral("the system's trusted authorities (%1) are missing: install "
                                "ca-certificates, or name the server's authority with "
                                "--ca-file FILE")
                     .arg(caFile));
    }
    const QFileInfo file(caFile);
    if (!file.isFile() || !file.isReadable())
        fail(QStringLiteral("cannot read the certificate authority ") + caFile);
    return QDir::cleanPath(file.absoluteFilePath());
}

// FreeTDS looks for ~/.freetds.conf in the home directory of the account, not in $HOME.
QString userConf()
{
    const passwd* account = getpwuid(getuid());
    // getpwuid() returns null when the account has no entry, so that is tested before the fields
    // are read.
    if (!account || !account->pw_dir || !*account->pw_dir)
        fail(QStringLiteral("the password database names no home directory for this user"));
    return QString::fromLocal8Bit(account->pw_dir) + QStringLiteral("/.freetds.conf");
}

// canonicalFilePath() is empty for a file that does not exist, so the absolute path stands in for
// it. That lets a configuration file that is yet to be created be compared and written as well.
QString canonical(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
}

// Replaces the file, or through a symlink the file it names, keeping its mode, through a
// temporary file of an unpredictable name beside it, which a failed write removes.
void replaceFile(const QString& path, const QByteArray& text)
{
    const QString target = canonical(path);
    const QFileInfo existing(target);
    QSaveFile file(target);
    // The steps run from left to right and the first failure stops them, so commit() is reached
    // only with the whole text written and the mode set. A new file is readable by everyone and
    // writable by its owner.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() ||
        !file.setPermissions(existing.exists()
                                 ? existing.permissions()
                                 : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther) ||
        !file.commit())
        fail(QStringLiteral("could not write %1 (%2); it is as it was")
                 .arg(target, file.errorString()));
}

// FreeTDS reads the file FREETDSCONF names and $FREETDS/etc/freetds.conf before the user's.
void noteEarlierSection(const QString& conf, const QByteArray& name)
{
    for (const QString& path : db::freeTdsConfFiles()) {
        // Files are tried in the order the list gives, and those after the one just edited do not
        // matter here. Comparing canonical paths recognises that file through a symlink or another
        // spelling too.
        if (canonical(path) == canonical(conf))
            return;
        QFile file(path);
        db::FreeTdsSettings global;
        // A file that cannot be opened or has no such section cannot take precedence, so the
        // search goes on.
        if (!file.open(QIODevice::ReadOnly) || !db::freeTdsSection(file.readAll(), name, global))
            continue;
        const QString names = path == qEnvironmentVariable("FREETDSCONF")
                                  ? QStringLiteral("FREETDSCONF names it")
                                  : QStringLiteral("$FREETDS names its folder");
        say(QStringLiteral("Note: FreeTDS reads %1 first (%2), and the [%3] there wins over "
                           "this one")
                .arg(path, names, QString::fromUtf8(name)),
            stderr);
        // One note is enough: the first file with the section is the one that wins.
        return;
    }
}

} // namespace

// Checks every argument and prepares the whole new text before it writes, so a refused request
// leaves the configuration file untouched.
int main(int argc, char** argv)
{
    command = argv[0];
    QCoreApplication application(argc, argv);
    const QMap<QString, QString> given = options(QCoreApplication::arguments());
    const QString server = given.value(QStringLiteral("--server"));
    const QByteArray name = server.toUtf8();
    // Sarvelo passes a typed name without the blanks at its ends.
    if (server != server.trimmed() || !freeTdsReadsHeader(name))
        fail(QStringLiteral("FreeTDS would not find [%1] by that name: a server name holds no "
                            "[, ], = or line end, no tab, no blank at either end or two in a "
                            "row, and fits a line of 255 bytes")
                 .arg(server));
    // Uses the section name matching rather than plain equality, so that each spelling which would
    // match the defaults section is refused.
    if (db::freeTdsNamesMatch(name, "global"))
        fail(QStringLiteral("[global] holds FreeTDS's defaults, not a server"));
    const QString host = given.value(QStringLiteral("--host"));
    if (host.contains(QRegularExpression(QStringLiteral("\\s"))))
        fail(QStringLiteral("a host name holds no spaces: ") + host);
    const QString port = given.value(QStringLiteral("--port"));
    if (!port.isEmpty() && !given.value(QStringLiteral("--instance")).isEmpty())
        fail(QStringLiteral("give --port or --instance, not both"));
    // toUInt() gives 0 for text that is no number, so "abc" fails the lower bound just as "0"
    // does, and 70000 fails the upper one. The search for a non-digit also refuses forms that
    // toUInt() accepts, such as "+1433".
    bool number = false;
    if (!port.isEmpty() && (port.toUInt(&number) < 1 || !number || port.toUInt() > 65535 ||
                            port.contains(QRegularExpression(QStringLiteral("\\D")))))
        fail(QStringLiteral("a port is a number from 1 to 65535: ") + port);
    const QString caFile = checkedCaFile(given.value(QStringLiteral("--ca-file")));
    const QList<FreeTdsSetting> settings = sectionSettings(given, caFile);

    const QString conf = userConf();
    QFile existing(conf);
    // Stays empty when there is no file yet; the edit then produces a text that holds just the new
    // section.
    QByteArray text;
    // readAll() returns what it could read even after an error, so the error is looked at
    // afterwards. Without that, a partly read file would be written back and the rest of it lost.
    if (existing.exists() && (!existing.open(QIODevice::ReadOnly) ||
                              (text = existing.readAll(), existing.error() != QFile::NoError)))
        fail(QStringLiteral("cannot read %1: %2").arg(conf, existing.errorString()));
    const FreeTdsSectionEdit edit = editFreeTdsSection(text, name, settings);
    // A repeated run with the same options finds nothing to change and does not rewrite the file.
    if (edit.changes.isEmpty()) {
        say(QStringLiteral("[%1] already says so in %2; nothing changed").arg(server, conf));
    } else {
        replaceFile(conf, edit.text);
        say(QStringLiteral("[%1] written in %2:").arg(server, conf));
        for (const QString& change : edit.changes)
            say(QStringLiteral("    ") + change);
    }
    // Runs even when nothing was changed, since a section in an earlier file wins in that case
    // too.
    noteEarlierSection(conf, name);
    say(QStringLiteral("Sign in with \"SQL Server: %1\"; FreeTDS then checks that the server's "
                       "certificate was issued for %2 by an authority in %3.")
            .arg(server, host, caFile));
    return 0;
}
