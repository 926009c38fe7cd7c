#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own, made by scripts/test-db.sh, that a test may stop and
// start again while other test programs go on using the shared one. psqlODBC is pointed at
// it through PGPORT, since the program's connection string names no port.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    quint16 port() const { return m_port; }
    const QString& user() const { return m_user; }
    const QString& password() const { return m_password; }
    const QString& database() const { return m_database; }
    // The connection string the login dialog builds for the test user.
    QString connectionString() const;

    // An immediate shutdown: the server ends its connections without a word, as a crash would.
    void stop();
    void start();
    // Runs SQL as the superuser and gives back what it printed, unaligned. The SQL goes in on
    // standard input, so that no command line holds what it says.
    QString superuser(const QString& sql);

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    QString m_database;
};
