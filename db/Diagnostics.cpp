/*
 * Turns a failed ODBC call into a thrown Error: check tests the return code and, on failure, has
 * diagnosticsError gather the handle's diagnostic records.
 */
#include "db/Diagnostics.h"

#include <QStringList>
#include <vector>

namespace db {

Error diagnosticsError(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList texts;
    qint32 number = 0;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLSMALLINT length = 0;
        // The first call asks for the length alone, so that the buffer below can fit the whole
        // message.
        SQLRETURN result =
            SQLGetDiagRecW(handleType, handle, record, state, &nativeError, nullptr, 0, &length);
        if (!SQL_SUCCEEDED(result))
            break;
        std::vector<SQLWCHAR> message(size_t(length) + 1);
        result = SQLGetDiagRecW(handleType, handle, record, state, &nativeError, message.data(),
                                SQLSMALLINT(message.size()), &length);
        if (!SQL_SUCCEEDED(result))
            break;
        if (texts.isEmpty())
            number = nativeError;
        texts << fromOdbcText(message.data(), qMin<qsizetype>(length, message.size() - 1));
    }
    if (texts.isEmpty())
        return {NoDiagnostics,
                QStringLiteral("The ODBC driver reported a failure without giving a reason.")};
    return {number, texts.join(u'\n')};
}

// SQL_SUCCESS_WITH_INFO passes, but SQL_NO_DATA throws, so a caller that expects the end of the
// rows must test for it first.
void check(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(result))
        throw diagnosticsError(handleType, handle);
}

} // namespace db
