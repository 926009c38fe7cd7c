#include "FaultServer.h"

#include "LoginDialog.h"
#include "ServerScript.h"
#include "SqlServer.h"
#include "ui/login/ConnectionString.h"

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

// The test server has no WAITFOR, and sends its rows in packets of 4 KB: each row fills one, so
// that it leaves as soon as it is made. Columns of more than 4,000 characters are long ones.
QString FaultServer::trickle(int count, bool inBlocks)
{
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i, REPLICATE('x', %2) AS pad, "
                          "(SELECT COUNT(*) FROM (SELECT pg_sleep(0.1 + 0 * n.i) AS s) t) AS slow "
                          "FROM n OPTION (MAXRECURSION 0)")
        .arg(count)
        .arg(inBlocks ? 4000 : 8000);
}

QString FaultServer::longCells(int count, int characters, bool inBlocks)
{
    const QString type =
        inBlocks ? QStringLiteral("varchar(4000)") : QStringLiteral("varchar(max)");
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i, CAST(REPLICATE(CAST('x' AS varchar(max)), %2) AS %3) AS v "
                          "FROM n OPTION (MAXRECURSION 0)")
        .arg(count)
        .arg(characters)
        .arg(type);
}

QString FaultServer::hugeLastValue(int count)
{
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i, CASE WHEN i < %1 THEN CAST(0xAB AS varbinary(max)) "
                          "ELSE CAST(REPLICATE(CAST(0xAB AS varbinary(max)), 30000000) "
                          "AS varbinary(max)) END AS v FROM n OPTION (MAXRECURSION 0)")
        .arg(count);
}

bool FaultServer::boundCellsHold(int characters)
{
    return characters <= 4000;
}

QString FaultServer::sharedConnectionString()
{
    const SqlServer::Login login = SqlServer::login().value();
    return connectionString(login.server, login.user, login.password, login.database);
}
