#include "db/FreeTdsConnectionString.h"

#include "db/ConnectionStringAttributes.h"
#include "db/ConnectionStringValue.h"
#include "db/FreeTdsServerNames.h"

#include <algorithm>

namespace db {

namespace {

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

// The settings a FreeTDS entry may hold that FreeTDS itself only takes from the string, each
// with the name a freetds.conf section gives it; empty for any other key.
QString freeTdsSetting(const QString& key)
{
    if (key.compare(u"TDS_Version", Qt::CaseInsensitive) == 0)
        return QStringLiteral("tds version");
    if (key.compare(u"ClientCharset", Qt::CaseInsensitive) == 0)
        return QStringLiteral("client charset");
    if (key.compare(u"Encryption", Qt::CaseInsensitive) == 0)
        return QStringLiteral("encryption");
    return {};
}

QString keyOf(const QString& attribute)
{
    return attribute.section(u'=', 0, 0).trimmed();
}

QString valueOf(const QString& attribute)
{
    return attribute.section(u'=', 1).trimmed();
}

} // namespace

bool namesFreeTds(const QStringList& driverAttributes)
{
    return std::any_of(driverAttributes.begin(), driverAttributes.end(),
                       [](const QString& attribute) {
                           return keyOf(attribute).compare(u"Driver", Qt::CaseInsensitive) == 0 &&
                                  valueOf(attribute).section(u'/', -1).startsWith(u"libtdsodbc");
                       });
}

QString freeTdsConnectionString(const QString& connectionString,
                                const QStringList& driverAttributes)
{
    const QList<ConnectionStringAttribute> given = connectionStringAttributes(connectionString);
    QStringList result;
    QStringList sectionSettings;
    for (const ConnectionStringAttribute& attribute : given) {
        if (attribute.key.compare(u"SERVER", Qt::CaseInsensitive) != 0) {
            result << attribute.text;
        } else if (const auto settings = freeTdsServerSettings(attribute.value.trimmed())) {
            // Only through its name does FreeTDS read a section's certificate checks.
            result << QStringLiteral("Servername=") +
                          connectionStringValue(attribute.value.trimmed());
            sectionSettings = *settings;
        } else {
            result << freeTdsServer(attribute.value);
        }
    }
    // The string's settings win over a section's, so a section's own stay its own.
    for (const QString& setting : driverAttributes) {
        const QString key = keyOf(setting);
        const auto givenHere = [&key](const ConnectionStringAttribute& attribute) {
            return attribute.key.compare(key, Qt::CaseInsensitive) == 0;
        };
        const QString inSection = freeTdsSetting(key);
        if (!inSection.isEmpty() && !sectionSettings.contains(inSection) &&
            std::none_of(given.begin(), given.end(), givenHere))
            result << key + u'=' + connectionStringValue(valueOf(setting));
    }
    return result.join(u';');
}

} // namespace db
