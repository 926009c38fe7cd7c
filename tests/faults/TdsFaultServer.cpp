#include "FaultServer.h"

#include "LoginDialog.h"
#include "OwnTdsServer.h"
#include "SqlServer.h"
#include "ui/login/ConnectionString.h"

#include <optional>

// With the TDS test server at hand the tests start one of their own, so that stopping it
// leaves the one the other tests use alone; SARVELO_TDS_TLS says whether it offers TLS. A
// user's own SQL Server is only read from.
struct FaultServer::Own {
    std::optional<OwnTdsServer> server;
    SqlServer::Login login;
};

FaultServer::FaultServer() : m_own(std::make_unique<Own>())
{
    if (!SqlServer::isTestServer()) {
        m_own->login = SqlServer::login().value();
        return;
    }
    m_own->server.emplace(qEnvironmentVariable("SARVELO_TDS_TLS", QStringLiteral("off")));
    m_own->login = m_own->server->login();
}

FaultServer::~FaultServer() = default;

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
    return m_own->server.has_value();
}

void FaultServer::stop()
{
    m_own->server->stop();
}

void FaultServer::start()
{
    m_own->server->start();
}

QString FaultServer::series(int count, const QString& columns) const
{
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                          "SELECT %1 FROM n OPTION (MAXRECURSION 0)")
        .arg(columns)
        .arg(count);
}

// The test server has no WAITFOR: the sleep is PostgreSQL's, made to depend on the row so that
// it is taken for each.
QString FaultServer::seriesSlowingAfter(int count, int quickRows, const QString& columns) const
{
    return QStringLiteral("WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                          "SELECT %1 FROM n WHERE CASE WHEN i <= %3 THEN 1 ELSE "
                          "(SELECT COUNT(*) FROM (SELECT pg_sleep(0.01 + 0 * n.i) AS s) t) END = 1 "
                          "OPTION (MAXRECURSION 0)")
        .arg(columns)
        .arg(count)
        .arg(quickRows);
}

QString FaultServer::longText() const
{
    return QStringLiteral("CAST(i AS varchar(max))");
}

// FreeTDS has no setting that runs a statement as it signs in.
QString FaultServer::heldSignIn(int)
{
    return {};
}

// The test server has no WAITFOR; its README names this stand-in.
QString FaultServer::heldStatement(int seconds) const
{
    if (SqlServer::isTestServer())
        return QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT pg_sleep(%1) AS s) t")
            .arg(seconds);
    return QStringLiteral("WAITFOR DELAY '00:00:%1'; SELECT 1 AS n")
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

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

// FreeTDS reads a result as the server sends it, whatever it is told.
QList<FaultServer::ReadingMode> FaultServer::readingModes()
{
    return {{"as the server sends it", QString(), false}};
}
