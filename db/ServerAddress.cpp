#include "db/ServerAddress.h"

#include "db/ConnectionStringValue.h"

#include <QList>
#include <algorithm>
#include <iterator>

namespace db {

namespace {

// One "key=value" of a connection string: the value without its braces, and the whole as
// it was written.
struct Attribute {
    QString key;
    QString value;
    QString text;
};

// Reads a connection string the way the driver manager does: a value in braces runs to its
// closing brace, a doubled "}}" standing for one "}".
QList<Attribute> attributes(const QString& connectionString)
{
    QList<Attribute> result;
    const qsizetype size = connectionString.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype start = at;
        while (at < size && connectionString[at] != u'=' && connectionString[at] != u';')
            ++at;
        if (at == size || connectionString[at] == u';') {
            ++at;
            continue;
        }
        Attribute attribute{connectionString.sliced(start, at - start).trimmed(), {}, {}};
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

// "(local)" and "." name this machine, as they do for a Windows client.
QString hostName(const QString& host)
{
    if (host.compare(u"(local)", Qt::CaseInsensitive) == 0 || host == u".")
        return QStringLiteral("127.0.0.1");
    return host;
}

// FreeTDS's attributes for a server written "[tcp:]host[\instance][,port]". A port wins over
// an instance, as on Windows; for an instance alone FreeTDS asks the host's browser service
// (UDP 1434) for the port; for a host alone it is 1433, since FreeTDS has no default port
// when it picks the protocol version itself.
QString freeTdsServer(QString server)
{
    server = server.trimmed();
    if (server.startsWith(u"tcp:", Qt::CaseInsensitive))
        server.remove(0, 4);
    QString port;
    if (const qsizetype comma = server.lastIndexOf(u','); comma >= 0) {
        port = server.sliced(comma + 1).trimmed();
        server.truncate(comma);
    }
    const qsizetype backslash = server.indexOf(u'\\');
    const QString host = hostName((backslash < 0 ? server : server.first(backslash)).trimmed());
    if (!port.isEmpty())
        return QStringLiteral("SERVER=") + connectionStringValue(host) + QStringLiteral(";Port=") +
               connectionStringValue(port);
    if (backslash >= 0)
        return QStringLiteral("SERVER=") + connectionStringValue(host + server.sliced(backslash));
    return QStringLiteral("SERVER=") + connectionStringValue(host) + QStringLiteral(";Port=1433");
}

// The settings a FreeTDS entry may hold that FreeTDS itself only takes from the string.
bool isFreeTdsSetting(const QString& key)
{
    return key.compare(u"TDS_Version", Qt::CaseInsensitive) == 0 ||
           key.compare(u"ClientCharset", Qt::CaseInsensitive) == 0 ||
           key.compare(u"Encryption", Qt::CaseInsensitive) == 0;
}

// The attributes of the driver manager's entry for a driver name, as "key=value".
QStringList driverEntry(SQLHENV environment, const QString& name)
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
        if (!SQL_SUCCEEDED(SQLDriversW(environment, direction, description,
                                       SQLSMALLINT(std::size(description)), &descriptionLength,
                                       list, SQLSMALLINT(std::size(list) - 2), &listLength)))
            return {};
        direction = SQL_FETCH_NEXT;
        const qsizetype length = qMin<qsizetype>(descriptionLength, std::size(description) - 1);
        if (fromOdbcText(description, length).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList entry;
        for (const SQLWCHAR* attribute = list; *attribute;) {
            const auto end = std::find(attribute, std::cend(list), SQLWCHAR(0));
            entry << fromOdbcText(attribute, end - attribute);
            attribute = end + 1;
        }
        return entry;
    }
}

QString keyOf(const QString& attribute)
{
    return attribute.section(u'=', 0, 0).trimmed();
}

QString valueOf(const QString& attribute)
{
    return attribute.section(u'=', 1).trimmed();
}

bool isFreeTds(const QStringList& entry)
{
    return std::any_of(entry.begin(), entry.end(), [](const QString& attribute) {
        return keyOf(attribute).compare(u"Driver", Qt::CaseInsensitive) == 0 &&
               valueOf(attribute).section(u'/', -1).startsWith(u"libtdsodbc");
    });
}

} // namespace

QString freeTdsConnectionString(const QString& connectionString,
                                const QStringList& driverAttributes)
{
    const QList<Attribute> given = attributes(connectionString);
    QStringList result;
    for (const Attribute& attribute : given)
        result << (attribute.key.compare(u"SERVER", Qt::CaseInsensitive) == 0
                       ? freeTdsServer(attribute.value)
                       : attribute.text);
    for (const QString& setting : driverAttributes) {
        const QString key = keyOf(setting);
        const auto givenHere = [&key](const Attribute& attribute) {
            return attribute.key.compare(key, Qt::CaseInsensitive) == 0;
        };
        if (isFreeTdsSetting(key) && std::none_of(given.begin(), given.end(), givenHere))
            result << key + u'=' + connectionStringValue(valueOf(setting));
    }
    return result.join(u';');
}

QString driverConnectionString(SQLHENV environment, const QString& connectionString)
{
    for (const Attribute& attribute : attributes(connectionString)) {
        if (attribute.key.compare(u"DRIVER", Qt::CaseInsensitive) != 0)
            continue;
        const QStringList entry = driverEntry(environment, attribute.value);
        return isFreeTds(entry) ? freeTdsConnectionString(connectionString, entry)
                                : connectionString;
    }
    return connectionString;
}

} // namespace db
