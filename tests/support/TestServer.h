#pragma once

#include <QString>
#include <QtGlobal>

// The PostgreSQL server the test command starts, reached through psqlODBC under the driver
// name "SQL Server".
namespace TestServer {

QString user();
QString password();
QString database();
// The connection string the login dialog builds for the test user.
QString connectionString();
QString connectionStringWithPassword(const QString& password);

} // namespace TestServer
