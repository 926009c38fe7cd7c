#pragma once

#include "SqlServer.h"

#include <QDir>
#include <QTemporaryDir>

// A TDS test server of the test's own, started from the folder SARVELO_TDS_FIXTURE names, that
// a test may stop and start again while the other test programs go on using the shared one.
class OwnTdsServer {
public:
    // tls as the server's start takes it: "off", "on" (it offers TLS) or "require" (it
    // encrypts every session).
    explicit OwnTdsServer(const QString& tls = QStringLiteral("off"));
    ~OwnTdsServer();
    OwnTdsServer(const OwnTdsServer&) = delete;
    OwnTdsServer& operator=(const OwnTdsServer&) = delete;

    // The server as a user types it into the login dialog, "127.0.0.1,port", and the rest.
    const SqlServer::Login& login() const { return m_login; }
    quint16 port() const { return m_port; }
    // The server's self-signed certificate, for 127.0.0.1 and localhost; empty without TLS.
    const QString& certificate() const { return m_certificate; }

    // An immediate shutdown: the server drops its connections without a word.
    void stop();
    // Back on the same port, with the same TLS setting.
    void start();

private:
    QString m_fixture = qEnvironmentVariable("SARVELO_TDS_FIXTURE");
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/sarvelo-tds-XXXXXX")};
    SqlServer::Login m_login;
    quint16 m_port = 0;
    QString m_certificate;
};
