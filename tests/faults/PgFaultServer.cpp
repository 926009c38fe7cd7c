/*
 * Implements FaultServer for PostgreSQL: stopping, starting and signing in go to a server each
 * object owns, while the static members that need a connection use the shared one. The statements
 * build their rows with generate_series and their delays with pg_sleep, and choose column types by
 * whether psqlODBC binds them in blocks or reads them as long data.
 */
#include "FaultServer.h"

#include "LoginDialog.h"
#include "OwnServer.h"
#include "TestServer.h"

struct FaultServer::Own {
    OwnServer server;
};

FaultServer::FaultServer() : m_own(std::make_unique<Own>()) {}

// Defaulted here, where Own is complete, as unique_ptr needs to delete it.
FaultServer::~FaultServer() = default;

bool FaultServer::signIn()
{
    const OwnServer& server = m_own->server;
    // No port is passed: the driver takes it from the PGPORT that OwnServer's constructor set.
    const Modal::Message message = LoginDialog::signIn(
        QStringLiteral("127.0.0.1"), server.database(), server.user(), server.password());
    if (message.shown)
        qWarning("%s", qPrintable(message.text));
    return !message.shown;
}

bool FaultServer::canStop() const
{
    return true;
}

void FaultServer::stop()
{
    m_own->server.stop();
}

void FaultServer::start()
{
    m_own->server.start();
}

QString FaultServer::series(int count, const QString& columns) const
{
    return QStringLiteral("SELECT %1 FROM generate_series(1, %2) AS i").arg(columns).arg(count);
}

QString FaultServer::seriesSlowingAfter(int count, int quickRows, const QString& columns) const
{
    // CASE keeps the quick rows from sleeping. pg_sleep returns void, whose text is empty, so the
    // comparison holds and slow rows are kept too: count 1000 with quickRows 100 takes about 900 x
    // 0.01 = 9 seconds.
    return QStringLiteral("SELECT %1 FROM generate_series(1, %2) AS i "
                          "WHERE CASE WHEN i <= %3 THEN true ELSE pg_sleep(0.01)::text = '' END")
        .arg(columns)
        .arg(count)
        .arg(quickRows);
}

QString FaultServer::longText() const
{
    return QStringLiteral("i::text");
}

QString FaultServer::heldStatement(int seconds) const
{
    // pg_sleep in FROM yields one row once the wait is over, so the count is 1.
    return QStringLiteral("SELECT COUNT(*) AS n FROM pg_sleep(%1)").arg(seconds);
}

// psqlODBC runs its ConnSettings inside the sign-in.
QString FaultServer::heldSignIn(int seconds)
{
    return sharedConnectionString() +
           QStringLiteral(";ConnSettings=SELECT pg_sleep(%1)").arg(seconds);
}

QString FaultServer::slowStatement() const
{
    // The 40 seconds must stay above the query timeout the program sets.
    return QStringLiteral("SELECT pg_sleep(40)");
}

QString FaultServer::timeoutText() const
{
    return QStringLiteral("canceling statement due to statement timeout");
}

// psqlODBC asks the server for the rows through a cursor, a FETCH at a time, and hands over
// nothing of a FETCH that fails: its ten rows, or a whole block's.
QString FaultServer::rowsLostBeforeAFailure(bool readInBlocks) const
{
    return readInBlocks ? QStringLiteral("psqlODBC reports no row of a block whose FETCH fails")
                        : QStringLiteral("psqlODBC drops the rows of its last FETCH of ten");
}

QString FaultServer::trickle(int count, bool inBlocks)
{
    // The sleep's empty text joined to 'x' gives 'x' in each row, and ties the delay to producing
    // that row.
    return QStringLiteral("SELECT i, (pg_sleep(0.1)::text || 'x')::%2 AS t "
                          "FROM generate_series(1, %1) AS i")
        .arg(count)
        .arg(inBlocks ? QStringLiteral("varchar(10)") : QStringLiteral("text"));
}

// psqlODBC gives a varchar of no declared length a small size, which is fetched in blocks,
// and text as long.
QString FaultServer::longCells(int count, int characters, bool inBlocks)
{
    return QStringLiteral("SELECT i, repeat('x', %2)::%3 AS v FROM generate_series(1, %1) AS i")
        .arg(count)
        .arg(characters)
        .arg(inBlocks ? QStringLiteral("varchar") : QStringLiteral("text"));
}

QString FaultServer::hugeLastValue(int count)
{
    // Both %1 take the count: with 3, rows 1 and 2 hold one byte and row 3 the large value. Two
    // hex digits make a byte, so 30000000 repeats of 'ab' decode to 30000000 bytes.
    return QStringLiteral("SELECT i, CASE WHEN i < %1 THEN '\\xab'::bytea "
                          "ELSE decode(repeat('ab', 30000000), 'hex') END AS v "
                          "FROM generate_series(1, %1) AS i")
        .arg(count);
}

bool FaultServer::boundCellsHold(int)
{
    return true;
}

QString FaultServer::sharedConnectionString()
{
    return TestServer::connectionString();
}

QList<FaultServer::ReadingMode> FaultServer::readingModes()
{
    // The options begin with a semicolon because callers append them directly to a connection
    // string.
    return {{"through a server cursor", QStringLiteral(";UseDeclareFetch=1;Fetch=1000"), false},
            {"whole in the driver", QStringLiteral(";UseDeclareFetch=0"), true}};
}
