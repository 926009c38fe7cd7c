/*
 * Walks the string once from left to right, cutting an attribute at each key's "=" and returning
 * them in the order written, repeated keys included. driverConnectionString acts on the first
 * DRIVER among them.
 */
#include "db/ConnectionStringAttributes.h"

namespace db {

QList<ConnectionStringAttribute> connectionStringAttributes(const QString& connectionString)
{
    QList<ConnectionStringAttribute> result;
    const qsizetype size = connectionString.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype start = at;
        while (at < size && connectionString[at] != u'=' && connectionString[at] != u';')
            ++at;
        // A stretch with no "=", such as the empty one in "A=1;;B=2", gives no attribute.
        if (at == size || connectionString[at] == u';') {
            ++at;
            continue;
        }
        ConnectionStringAttribute attribute{
            connectionString.sliced(start, at - start).trimmed(), {}, {}};
        ++at;
        const bool braced = at < size && connectionString[at] == u'{';
        if (braced) {
            for (++at; at < size; ++at) {
                if (connectionString[at] != u'}') {
                    attribute.value += connectionString[at];
                } else if (at + 1 < size && connectionString[at + 1] == u'}') {
                    attribute.value += u'}';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        }
        // Text between a closing brace and the next ";" stays in text but not in value. An
        // unclosed brace has already taken the rest of the string.
        qsizetype end = connectionString.indexOf(u';', at);
        if (end < 0)
            end = size;
        if (!braced)
            attribute.value = connectionString.sliced(at, end - at);
        attribute.text = connectionString.sliced(start, end - start);
        result << attribute;
        at = end + 1;
    }
    return result;
}

} // namespace db
