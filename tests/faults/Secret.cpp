/*
 * Looks for a test password in text, raw bytes, files and this process's own command line and
 * environment, and captures output to check that too. The searches all end in the two isIn
 * overloads, which share one list of forms to look for. CapturedOutput points the standard streams
 * at a temporary file when it is built, and finish, which the destructor also calls, points them
 * back. The streams belong to the whole process, so output from any part of it lands in the file
 * meanwhile.
 */
#include "Secret.h"

#include "db/ConnectionStringValue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern char** environ;

namespace Secret {

const QString password = QStringLiteral("Quokka;7}{Zephyr 3141");
const QString mistyped = QStringLiteral("Quokka;7}{Zephyr 3142");

namespace {

// The single words catch a password that was cut or split at its punctuation: a text that keeps
// only the part before the semicolon still holds "Quokka".
QStringList needles()
{
    return {password, db::connectionStringValue(password), QStringLiteral("Quokka"),
            QStringLiteral("Zephyr")};
}

} // namespace

bool isIn(const QString& text)
{
    for (const QString& needle : needles())
        if (text.contains(needle))
            return true;
    return false;
}

bool isIn(const QByteArray& bytes)
{
    for (const QString& needle : needles()) {
        // These are the string's own 16-bit units in the machine's byte order, two bytes each, so
        // "Quokka" is sought as 12 bytes.
        const QByteArray utf16(reinterpret_cast<const char*>(needle.utf16()),
                               needle.size() * qsizetype(sizeof(char16_t)));
        if (bytes.contains(needle.toUtf8()) || bytes.contains(utf16) ||
            bytes.contains(needle.toLatin1()))
            return true;
    }
    return false;
}

QStringList filesHolding(const QStringList& folders, QStringList files)
{
    for (const QString& folder : folders) {
        // Hidden files and subfolders are included. A file both given and found below a folder is
        // read, and may be listed, twice.
        QDirIterator below(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (below.hasNext())
            files << below.next();
    }
    QStringList holding;
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && isIn(file.readAll()))
            holding << path;
    }
    return holding;
}

bool inThisProcess()
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    QFile startEnvironment(QStringLiteral("/proc/self/environ"));
    if (!commandLine.open(QIODevice::ReadOnly) || !startEnvironment.open(QIODevice::ReadOnly))
        qFatal("cannot read this process's command line and environment");
    if (isIn(commandLine.readAll()) || isIn(startEnvironment.readAll()))
        return true;
    // What was set since the start is only in the live environment.
    for (char** variable = environ; *variable; ++variable)
        if (isIn(QByteArray(*variable)))
            return true;
    return false;
}

CapturedOutput::CapturedOutput()
{
    QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/output-XXXXXX"));
    m_file = mkstemp(path.data());
    if (m_file < 0)
        qFatal("cannot make a file for the output");
    // The open descriptor keeps the nameless file alive, and the system frees it at the last
    // close, even if the test crashes.
    unlink(path.constData());
    // What stdio still buffers belongs to the old streams and has to leave before the descriptors
    // change.
    std::fflush(nullptr);
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        // Standard output is 1 and standard error 2, so they take slots 0 and 1.
        m_saved[stream - 1] = dup(stream);
        dup2(m_file, stream);
    }
}

CapturedOutput::~CapturedOutput()
{
    finish();
}

QByteArray CapturedOutput::finish()
{
    // A second call finds the file closed and gives back nothing, so the destructor does no harm
    // after an explicit finish.
    if (m_file < 0)
        return {};
    // Text still buffered must reach the file before the streams are put back, or it would be
    // missing from the result and escape the check.
    std::fflush(nullptr);
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        dup2(m_saved[stream - 1], stream);
        close(m_saved[stream - 1]);
    }
    QByteArray output;
    char buffer[4096];
    // The duplicated descriptors share one file offset, which the writes left at the end.
    lseek(m_file, 0, SEEK_SET);
    for (ssize_t got; (got = read(m_file, buffer, sizeof(buffer))) > 0;)
        output.append(buffer, got);
    close(m_file);
    m_file = -1;
    if (isIn(output))
        std::fputs("the captured output held the password; it is not shown\n", stderr);
    else
        std::fwrite(output.constData(), 1, size_t(output.size()), stderr);
    return output;
}

} // namespace Secret
