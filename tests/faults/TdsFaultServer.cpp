#include "FaultServer.h"

#include "LoginDialog.h"
#include "ServerScript.h"
#include "SqlServer.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QByteArray bash(const QString& script, const QStringList& arguments)
{
    return runServerScript("the tests' own TDS server", script, arguments);
}

} // namespace

// With the TDS test server at hand the tests start one of their own, so that stopping it
// leaves the one the other tests use alone; a user's own SQL Server is only read from.
struct FaultServer::Own {
    QString fixture = qEnvironmentVariable("SARVELO_TDS_FIXTURE");
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/sarvelo-tds-XXXXXX")};
    SqlServer::Login login;
    QString port;
};

FaultServer::FaultServer() : m_own(std::make_unique<Own>())
{
    if (m_own->fixture.isEmpty()) {
        m_own->login = SqlServer::login().value();
        return;
    }
    const QList<QByteArray> settings =
        bash(QStringLiteral(R"sh(eval "$("$1/start" "$2")" && printf '%s\0' "$TDS_HOST" )sh"
                            R"sh("$TDS_PORT" "$TDS_DATABASE" "$TDS_LOGIN" "$TDS_PASSWORD")sh"),
             {m_own->fixture, m_own->dir.path()})
            .split('\0');
    if (settings.size() < 5)
        qFatal("the tests' own TDS server did not say where it listens");
    m_own->port = QString::fromUtf8(settings[1]);
    m_own->login = {QString::fromUtf8(settings[0]) + u',' + m_own->port,
                    QString::fromUtf8(settings[2]), QString::fromUtf8(settings[3]),
                    QString::fromUtf8(settings[4])};
}

FaultServer::~FaultServer()
{
    if (canStop())
        stop();
}

bool FaultServer::signIn()
{
    const SqlServer::Login& login = m_own->login;
    const Modal::Message message =
        LoginDialog::signIn(login.server, login.database, login.user, login.password);
    if (message.shown)
        qWarning("%s", qPrintable(message.text));
    return !message.shown;
}

bool FaultServer::canStop() const
{
    return !m_own->fixture.isEmpty();
}

void FaultServer::stop()
{
    bash(QStringLiteral(R"sh("$1/stop" "$2" >/dev/null)sh"), {m_own->fixture, m_own->dir.path()});
}

// The connections the server dropped hold its port for a minute (TIME_WAIT), and the test
// server's start takes only a port nothing holds.
void FaultServer::start()
{
    bash(QStringLiteral(R"sh(for attempt in $(seq 60); do
                                 failure=$(TDS_PORT=$3 "$1/start" "$2" 2>&1 >/dev/null) && exit 0
                                 sleep 2
                             done
                             echo "$failure" >&2; exit 1)sh"),
         {m_own->fixture, m_own->dir.path(), m_own->port});
}

QString FaultServer::series(int count, const QString& columns) const
{
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                          "SELECT %1 FROM n OPTION (MAXRECURSION 0)")
        .arg(columns)
        .arg(count);
}

QString FaultServer::longText() const
{
    return QStringLiteral("CAST(i AS varchar(max))");
}

// The test server has no WAITFOR; its README names this stand-in.
QString FaultServer::slowStatement() const
{
    if (SqlServer::isTestServer())
        return QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT pg_sleep(40) AS s) t");
    return QStringLiteral("WAITFOR DELAY '00:00:40'; SELECT 1 AS n");
}

QString FaultServer::timeoutText() const
{
    return QStringLiteral("Timeout expired");
}

QString FaultServer::rowsLostBeforeAFailure(bool) const
{
    return {};
}
