#pragma once

#include <QString>
#include <optional>

// The SQL Server the SQL Server tests sign in to, through FreeTDS registered as "SQL Server":
// the one SARVELO_SQLSERVER and its companions name, which scripts/test.sh points at the TDS
// test server unless you name your own.
namespace SqlServer {

struct Login {
    QString server; // as a user types it: "127.0.0.1,1433", "host\INSTANCE"
    QString database;
    QString user;
    QString password;
};

std::optional<Login> login();

// The TDS test server (PostgreSQL with Babelfish) rather than Microsoft's: where the two
// differ, a test says so and expects each its own.
bool isTestServer();

// For a test program's main: without a server, one line says why, and ctest counts the
// program as skipped.
constexpr int skipped = 77;
bool reportMissing();

} // namespace SqlServer

// QTEST_MAIN for a program that needs a SQL Server.
#define SQLSERVER_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (SqlServer::reportMissing())                                                            \
            return SqlServer::skipped;                                                             \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
