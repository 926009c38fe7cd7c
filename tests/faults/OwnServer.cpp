/*
 * Runs a PostgreSQL server through short bash scripts. The constructor starts it in a temporary
 * directory and keeps the port and login it reports; the other methods find the server again by
 * that directory and port. PGPORT is set for the whole process, so the object must exist before
 * the driver is to connect to this server.
 */
#include "OwnServer.h"

#include "ServerScript.h"
#include "ui/login/ConnectionString.h"

namespace {

// The server's programs, run as the postgres user when the test runs as root.
const QString serverTools = QStringLiteral(R"sh(
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    as_server=()
    if [ "$(id -u)" -eq 0 ]; then as_server=(runuser -u postgres --); fi
)sh");

QByteArray bash(const QString& script, const QStringList& arguments, const QByteArray& input = {})
{
    return runServerScript("the test's own server", serverTools + script, arguments, input);
}

} // namespace

// Under Wine the driver sees only the PGPORT its process started with: the test runner picks
// the server's port beforehand and names it in SARVELO_OWN_PGPORT (see scripts/wine-test.sh).
OwnServer::OwnServer() : m_dir(QDir::tempPath() + QStringLiteral("/sarvelo-faults-XXXXXX"))
{
    // A failed start ends the && chain before the eval, so nothing is printed. Each value ends in
    // a NUL: four values split into five pieces, the last one empty, while empty output gives a
    // single piece.
    const QList<QByteArray> settings =
        bash(QStringLiteral(R"sh(export SARVELO_TEST_DB_PORT=${SARVELO_OWN_PGPORT:-} )sh"
                            R"sh(&& settings=$("$1" start "$2") && eval "$settings" )sh"
                            R"sh(&& printf '%s\0' "$PGPORT" )sh"
                            R"sh("$SARVELO_TEST_PGUSER" "$SARVELO_TEST_PGPASSWORD" )sh"
                            R"sh("$SARVELO_TEST_PGDATABASE")sh"),
             {QStringLiteral(SARVELO_TEST_DB_SCRIPT), m_dir.path()})
            .split('\0');
    if (settings.size() < 4)
        qFatal("the test's own server did not say where it listens");
    m_port = settings[0].toUShort();
    m_user = QString::fromUtf8(settings[1]);
    m_password = QString::fromUtf8(settings[2]);
    m_database = QString::fromUtf8(settings[3]);
    qputenv("PGPORT", settings[0]);
}

OwnServer::~OwnServer()
{
    // m_dir deletes the directory only after this body, so the script still finds the server's
    // files.
    bash(QStringLiteral(R"sh("$1" stop "$2")sh"),
         {QStringLiteral(SARVELO_TEST_DB_SCRIPT), m_dir.path()});
}

QString OwnServer::connectionString() const
{
    return ::connectionString(QStringLiteral("127.0.0.1"), m_user, m_password, m_database);
}

void OwnServer::stop()
{
    // With -w the call returns once the server is down. as_server expands to no words unless root
    // runs the test.
    bash(QStringLiteral(R"sh("${as_server[@]}" "$bin/pg_ctl" -D "$1/data" -m immediate -w stop)sh"),
         {m_dir.path()});
}

void OwnServer::start()
{
    // The port is passed again so that PGPORT stays right. Without a Unix socket, clients must
    // come through 127.0.0.1.
    bash(QStringLiteral(R"sh("${as_server[@]}" "$bin/pg_ctl" -D "$1/data" -l "$1/server.log" -w )sh"
                        R"sh(-t 60 -o "-c listen_addresses=127.0.0.1 -c port=$2 )sh"
                        R"sh(-c unix_socket_directories=''" start >/dev/null)sh"),
         {m_dir.path(), QString::number(m_port)});
}

QString OwnServer::superuser(const QString& sql)
{
    // ON_ERROR_STOP makes psql stop and exit with an error at the first statement that fails.
    return QString::fromUtf8(
               bash(QStringLiteral(
                        R"sh(PGPASSWORD=$(cat "$1/superuser-password") psql -q -X -h 127.0.0.1 )sh"
                        R"sh(-p "$2" -U postgres -d postgres -v ON_ERROR_STOP=1 -At)sh"),
                    {m_dir.path(), QString::number(m_port)}, sql.toUtf8()))
        .trimmed();
}
