#include "db/FreeTdsConnectionString.h"

#include "db/ConnectionStringAttributes.h"
#include "db/ConnectionStringValue.h"
#include "db/FreeTdsConf.h"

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
QByteArray freeTdsSetting(const QString& key)
{
    if (key.compare(u"TDS_Version", Qt::CaseInsensitive) == 0)
        return "tds version";
    if (key.compare(u"ClientCharset", Qt::CaseInsensitive) == 0)
        return "client charset";
    if (key.compare(u"Encryption", Qt::CaseInsensitive) == 0)
        return "encryption";
    return {};
}

// FreeTDS's encryption levels, weakest first; -1 for a value it does not know.
int encryptionLevel(const QString& value)
{
    static const QStringList levels{QStringLiteral("off"), QStringLiteral("request"),
                                    QStringLiteral("require")};
    return int(levels.indexOf(value.toLower()));
}

// An entry's value FreeTDS does not know is left for FreeTDS to refuse.
QString strongerEncryption(const QString& entry, const QString& global)
{
    const int level = encryptionLevel(entry);
    return level >= 0 && encryptionLevel(global) > level ? global.toLower() : entry;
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
    const auto server = std::find_if(given.begin(), given.end(), [](const auto& attribute) {
        return attribute.key.compare(u"SERVER", Qt::CaseInsensitive) == 0;
    });
    // FreeTDS's ODBC driver reads its files only for a server's name, never for an address.
    FreeTdsServerConf conf;
    if (server != given.end())
        conf = freeTdsServerConf(server->value.trimmed());
    if (conf.file.isEmpty())
        conf = {};
    QStringList result;
    for (auto attribute = given.begin(); attribute != given.end(); ++attribute) {
        if (attribute != server)
            result << attribute->text;
        else if (!conf.file.isEmpty())
            // Only through its name does FreeTDS read a section's certificate checks.
            result << QStringLiteral("Servername=") +
                          connectionStringValue(attribute->value.trimmed());
        else
            result << freeTdsServer(attribute->value);
    }
    // The string's settings win over the files', so a section's own lines stay its own; a
    // [global] line gives way to the entry, and never weakens its encryption.
    for (const QString& setting : driverAttributes) {
        const QString key = keyOf(setting);
        const auto givenHere = [&key](const ConnectionStringAttribute& attribute) {
            return attribute.key.compare(key, Qt::CaseInsensitive) == 0;
        };
        const QByteArray inConf = freeTdsSetting(key);
        if (inConf.isEmpty() || conf.own.contains(inConf) ||
            std::any_of(given.begin(), given.end(), givenHere))
            continue;
        QString value = valueOf(setting);
        if (inConf == "encryption")
            value = strongerEncryption(value, QString::fromUtf8(conf.global.value(inConf)));
        result << key + u'=' + connectionStringValue(value);
    }
    return result.join(u';');
}

} // namespace db
