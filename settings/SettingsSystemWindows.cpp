#include "settings/SettingsSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>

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
// One that exists already is another copy's, made in the same folder.
bool canCreateFilesIn(const QString& folder)
{
    const QString probe = QDir::toNativeSeparators(folder + QStringLiteral("/.sarvelo-probe"));
    const HANDLE handle = CreateFileW(
        native(probe), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(handle);
    return true;
}

QString userSettingsFolder()
{
    const QString appData = qEnvironmentVariable("APPDATA");
    return appData.isEmpty() ? QString()
                             : QDir::fromNativeSeparators(appData) + QStringLiteral("/Sarvelo");
}

} // namespace settings
