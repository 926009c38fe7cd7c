/*
 * Wraps only values that need it: "a}b" becomes "{a}}b}", which connectionStringAttributes reads
 * back as "a}b".
 */
#include "db/ConnectionStringValue.h"

namespace db {

QString connectionStringValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}'))
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

} // namespace db
