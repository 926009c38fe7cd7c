/*
 * Takes the sign-in from environment variables: the server's variable alone decides whether there
 * is one, and the other three may come back empty. reportMissing asks login the same question and
 * prints the skip line before a test program builds its application.
 */
#include "SqlServer.h"

#include <cstdio>

namespace SqlServer {

std::optional<Login> login()
{
    const QString server = qEnvironmentVariable("SARVELO_SQLSERVER");
    if (server.isEmpty())
        return std::nullopt;
    return Login{server, qEnvironmentVariable("SARVELO_SQLSERVER_DATABASE"),
                 qEnvironmentVariable("SARVELO_SQLSERVER_USER"),
                 qEnvironmentVariable("SARVELO_SQLSERVER_PASSWORD")};
}

bool isTestServer()
{
    return qEnvironmentVariableIsSet("SARVELO_TDS_FIXTURE");
}

bool reportMissing()
{
    if (login())
        return false;
    std::printf("SKIP: no SQL Server to test against: scripts/test.sh starts the TDS test "
                "server from ../shared/tds-server, or set SARVELO_SQLSERVER\n");
    return true;
}

} // namespace SqlServer
