#pragma once

// The ODBC headers, in the order Windows needs them.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QString>

namespace db {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must speak UTF-16");

inline const SQLWCHAR* odbcText(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

inline QString fromOdbcText(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

} // namespace db
