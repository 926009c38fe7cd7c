/*
 * Walks the driver manager's list of drivers until a description matches the name, ignoring case,
 * then splits that driver's attribute list into strings.
 */
#include "db/DriverList.h"

#include <algorithm>
#include <iterator>

namespace db {

QStringList driverAttributes(SQLHENV environment, const QString& name)
{
    SQLWCHAR description[256];
    SQLWCHAR list[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT listLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        // Zeroed each time and two short of full, so that even a list cut short ends in an
        // empty attribute.
        std::fill(std::begin(list), std::end(list), SQLWCHAR(0));
        // Running out of drivers and a real failure both end here, with an empty list.
        if (!SQL_SUCCEEDED(SQLDriversW(environment, direction, description,
                                       SQLSMALLINT(std::size(description)), &descriptionLength,
                                       list, SQLSMALLINT(std::size(list) - 2), &listLength)))
            return {};
        direction = SQL_FETCH_NEXT;
        // The reported length is that of the whole description even when it was cut to fit, so it
        // is capped at 255.
        const qsizetype length = qMin<qsizetype>(descriptionLength, std::size(description) - 1);
        if (fromOdbcText(description, length).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList entry;
        // Each attribute ends in a NUL and an empty one ends the list, so A=1, NUL, B=2, NUL, NUL
        // gives two entries.
        for (const SQLWCHAR* attribute = list; *attribute;) {
            const auto end = std::find(attribute, std::cend(list), SQLWCHAR(0));
            entry << fromOdbcText(attribute, end - attribute);
            attribute = end + 1;
        }
        return entry;
    }
}

} // namespace db
