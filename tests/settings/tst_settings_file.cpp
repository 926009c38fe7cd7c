#include "settings/INIModul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace settings;

namespace {

const QString section = QStringLiteral("Settings");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

qint32 write(const QString& path, const QString& key, const QString& value)
{
    return WritePrivateProfileStringA(section.toLocal8Bit(), key.toLocal8Bit(), value.toLocal8Bit(),
                                      path.toLocal8Bit());
}

QString read(const QString& path, const QString& key, const QString& defaultValue = {})
{
    return GetIniValue(section, key, defaultValue, path, 256);
}

// A folder nobody can create files in: no write permission, and for root, which ignores
// permissions, the file system's immutable flag as well.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool holds() const { return geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    bool m_immutable = false;
};

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QString path;

private slots:
    void init() { path = folder.filePath(QStringLiteral("Sarvelo.ini")); }
    void cleanup() { QFile::remove(path); }

    void missingFileSectionOrKeyGivesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no section") << QByteArray("[Other]\nServer=elsewhere\n");
        QTest::newRow("no key") << QByteArray("[Settings]\nDatabase=db\n");
        QTest::newRow("key in the next section") << QByteArray("[Settings]\n[Next]\nServer=x\n");
    }
    void missingFileSectionOrKeyGivesTheDefault()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeFile(path, content);
        QCOMPARE(read(path, QStringLiteral("Server"), QStringLiteral("(local)")),
                 QStringLiteral("(local)"));
        QCOMPARE(read(path, QStringLiteral("Username")), QString());
    }

    void valuesComeBackExactlyAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("HOST\\INSTANCE");
        QTest::newRow("empty") << QString();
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
        QCOMPARE(read(path, QStringLiteral("Server"), QStringLiteral("(local)")), value);
    }

    void aLongValueIsCutToTheBuffer()
    {
        QCOMPARE(write(path, QStringLiteral("Server"), QString(300, u'a')), 1);
        QCOMPARE(read(path, QStringLiteral("Server")), QString(255, u'a'));
        QCOMPARE(GetIniValue(section, QStringLiteral("Server"), {}, path, 10), QString(9, u'a'));
        // A cut never leaves half a character behind.
        QCOMPARE(write(path, QStringLiteral("Server"), QString(254, u'a') + u'ü'), 1);
        QCOMPARE(read(path, QStringLiteral("Server")), QString(254, u'a'));
    }

    void aWriteChangesOnlyItsKeysLine()
    {
        writeFile(path, "; kept comment\r\n[Other]\r\nServer=other\r\n\r\n[SETTINGS]\r\n"
                        "  server = old  \r\nDatabase=db\r\n\r\n[Last]\r\nx=1");
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("new")), 1);
        QCOMPARE(write(path, QStringLiteral("Username"), QStringLiteral("me")), 1);
        QCOMPARE(contentOf(path),
                 QByteArray("; kept comment\r\n[Other]\r\nServer=other\r\n\r\n[SETTINGS]\r\n"
                            "Server=new\r\nDatabase=db\r\nUsername=me\r\n\r\n[Last]\r\nx=1"));
        QCOMPARE(read(path, QStringLiteral("DATABASE")), QStringLiteral("db"));
    }

    void aMissingFileAndSectionAreCreated()
    {
        writeFile(path, "[Other]\nkey=value");
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("s")), 1);
        QCOMPARE(contentOf(path), QByteArray("[Other]\nkey=value\n[Settings]\nServer=s\n"));
        QFile::remove(path);
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("s")), 1);
        QCOMPARE(contentOf(path), QByteArray("[Settings]\nServer=s\n"));
    }

    void aLineBreakIsNeverWritten()
    {
        writeFile(path, "[Settings]\nServer=before\n");
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("a\nDatabase=b")), 0);
        QCOMPARE(write(path, QStringLiteral("Server"), QStringLiteral("a\rb")), 0);
        QCOMPARE(contentOf(path), QByteArray("[Settings]\nServer=before\n"));
    }

    void aWriteThatCannotBeDoneLeavesTheOldFile()
    {
        QTemporaryDir locked;
        const QString lockedPath = locked.filePath(QStringLiteral("Sarvelo.ini"));
        writeFile(lockedPath, "[Settings]\nServer=old\n");
        {
            ReadOnlyFolder readOnly(locked.path());
            if (!readOnly.holds())
                QSKIP("this file system cannot make a folder read-only for root");
            QCOMPARE(write(lockedPath, QStringLiteral("Server"), QStringLiteral("new")), 0);
        }
        QCOMPARE(contentOf(lockedPath), QByteArray("[Settings]\nServer=old\n"));
        QCOMPARE(read(lockedPath, QStringLiteral("Server")), QStringLiteral("old"));

        // A folder where the file should be is not a settings file, and is left alone.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Folder.ini")));
        const QString folderPath = folder.filePath(QStringLiteral("Folder.ini"));
        QCOMPARE(write(folderPath, QStringLiteral("Server"), QStringLiteral("x")), 0);
        QCOMPARE(read(folderPath, QStringLiteral("Server"), QStringLiteral("(local)")),
                 QStringLiteral("(local)"));
        QVERIFY(QFileInfo(folderPath).isDir());
    }

    void theFileIsNamedAfterTheExecutable()
    {
        QCOMPARE(settingsFilePath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/settings_file.ini"));
        // A renamed copy keeps its own file beside it.
        QTemporaryDir other;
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
    SettingsFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_file.moc"
