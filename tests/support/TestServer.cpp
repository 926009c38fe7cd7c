/*
 * Reads the test user's sign-in data from the environment and builds connection strings from it; a
 * missing or empty variable ends the test program at once.
 */
#include "TestServer.h"

#include "ui/login/ConnectionString.h"

namespace {

QString setting(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("%s is not set: run the tests through scripts/test.sh", name);
    return value;
}

} // namespace

namespace TestServer {

QString user()
{
    return setting("SARVELO_TEST_PGUSER");
}

QString password()
{
    return setting("SARVELO_TEST_PGPASSWORD");
}

QString database()
{
    return setting("SARVELO_TEST_PGDATABASE");
}

QString connectionString()
{
    return connectionStringWithPassword(password());
}

QString connectionStringWithPassword(const QString& password)
{
    // The leading :: is needed: this namespace's connectionString(), which takes no arguments,
    // would hide the global one.
    return ::connectionString(QStringLiteral("127.0.0.1"), user(), password, database());
}

} // namespace TestServer
