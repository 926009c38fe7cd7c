#include "OwnTdsServer.h"

#include "ServerScript.h"

namespace {

QByteArray bash(const QString& script, const QStringList& arguments)
{
    return runServerScript("the tests' own TDS server", script, arguments);
}

} // namespace

OwnTdsServer::OwnTdsServer(const QString& tls)
{
    const QList<QByteArray> settings =
        // The settings are kept before they are read: an eval of what a failed start printed
        // would succeed, and the test would go on with empty settings.
        bash(QStringLiteral(R"sh(settings=$(TDS_TLS=$3 "$1/start" "$2") && eval "$settings" && )sh"
                            R"sh(printf '%s\0' )sh"
                            R"sh("$TDS_HOST" "$TDS_PORT" "$TDS_DATABASE" "$TDS_LOGIN" )sh"
                            R"sh("$TDS_PASSWORD" "$TDS_TLS_CERT")sh"),
             {m_fixture, m_dir.path(), tls})
            .split('\0');
    if (settings.size() < 6)
        qFatal("the tests' own TDS server did not say where it listens");
    m_port = settings[1].toUShort();
    m_login = {QString::fromUtf8(settings[0]) + u',' + QString::fromUtf8(settings[1]),
               QString::fromUtf8(settings[2]), QString::fromUtf8(settings[3]),
               QString::fromUtf8(settings[4])};
    m_certificate = QString::fromUtf8(settings[5]);
}

OwnTdsServer::~OwnTdsServer()
{
    stop();
}

void OwnTdsServer::stop()
{
    bash(QStringLiteral(R"sh("$1/stop" "$2" >/dev/null)sh"), {m_fixture, m_dir.path()});
}

// The connections the server dropped hold its port for a minute (TIME_WAIT), and the test
// server's start takes only a port nothing holds.
void OwnTdsServer::start()
{
    // Up to 60 attempts with two seconds between them allow about two minutes, longer than the
    // wait for the port. The order of the redirections keeps the error text in failure and drops
    // the normal output, and the last error is what gets printed.
    bash(QStringLiteral(R"sh(for attempt in $(seq 60); do
                                 failure=$(TDS_PORT=$3 "$1/start" "$2" 2>&1 >/dev/null) && exit 0
                                 sleep 2
                             done
                             echo "$failure" >&2; exit 1)sh"),
         {m_fixture, m_dir.path(), QString::number(m_port)});
}
