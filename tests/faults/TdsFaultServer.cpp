#include "FaultServer.h"

#include "LoginDialog.h"
#include "OwnTdsServer.h"
#include "SqlServer.h"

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
