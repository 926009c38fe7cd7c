#include "settings/SettingsSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#include <shlobj.h>

namespace settings {

namespace {

// How long a read tries to open a file that another copy is replacing, and how often.
constexpr int openWait = 500;
constexpr int openRetry = 5;

const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

} // namespace

qsizetype wholeCharacters(const QByteArray& text, qsizetype limit)
{
    if (text.size() <= limit || GetACP() == CP_UTF8)
        return wholeUtf8Characters(text, limit);
    qsizetype end = 0;
    for (qsizetype next = 0; next <= limit; next += IsDBCSLeadByte(BYTE(text[next])) ? 2 : 1)
        end = next;
    return end;
}

// Windows refuses to open a file for the moment another copy replaces it, so an open refused is
// tried again for a while. The file is opened sharing deletion too, the access another copy's
// replacing asks for.
bool openForReading(QFile& file)
{
    const QString path = QDir::toNativeSeparators(file.fileName());
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const HANDLE handle = CreateFileW(native(path), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            const int descriptor = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
            if (descriptor < 0) {
                CloseHandle(handle);
                return false;
            }
            return file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            waited.hasExpired(openWait))
            return false;
        QThread::msleep(openRetry);
    }
}

// A folder's read-only attribute and what Qt reads of its permissions say nothing of whether
// Windows lets this user make a file there, so a file is made and gone again when it is closed.
// Its name is new every time: a file someone left behind, or another copy's probe, says nothing
// of this user's rights.
bool canCreateFilesIn(const QString& folder)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString probe = QDir::toNativeSeparators(
            folder + QStringLiteral("/.sarvelo-probe-%1-%2")
                         .arg(GetCurrentProcessId())
                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0')));
        const HANDLE handle = CreateFileW(
            native(probe), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// A file whose read-only attribute is set, or that this user may not write, cannot be replaced;
// one another program holds open for a moment still can, once it lets go.
bool isOwnSettingsFile(const QString& folder, const QString& file)
{
    if (!canCreateFilesIn(folder))
        return false;
    // Not every system refuses an administrator's open of a read-only file, but none replaces it.
    const DWORD attributes = GetFileAttributesW(native(QDir::toNativeSeparators(file)));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return false;
    const HANDLE handle = CreateFileW(native(QDir::toNativeSeparators(file)), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(handle);
    return true;
}

bool isInstalledProgramFolder(const QString& folder)
{
    const QString program = QDir::cleanPath(QDir::fromNativeSeparators(folder)) + u'/';
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        PWSTR path = nullptr;
        const bool found = SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path));
        const QString programFiles =
            found ? QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(path)))
                  : QString();
        CoTaskMemFree(path);
        if (!programFiles.isEmpty() && program.startsWith(programFiles + u'/', Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString userSettingsFolder()
{
    const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    return QDir::isAbsolutePath(appData) ? appData + QStringLiteral("/Sarvelo") : QString();
}

// The user's profile folder lets nobody else in already, and what is made in it inherits that.
bool makePrivateFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

} // namespace settings
