#pragma once

#include <QList>
#include <QString>
#include <memory>

// A server the fill's fault tests can bring down and up again, signed in to through the login
// dialog, with the statements they need in its own SQL. One program is built per driver, each
// linking the server of its kind: PostgreSQL through psqlODBC reading through a server cursor,
// or SQL Server through FreeTDS.
class FaultServer {
public:
    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Types the four fields into the login dialog and connects; false with a warning when the
    // dialog showed a message.
    bool signIn();

    // Only a server of the tests' own may be stopped; a user's SQL Server never is.
    bool canStop() const;
    // An immediate shutdown: the server drops its connections without a word.
    void stop();
    // Back on the same port, so that the connection string signed in with still reaches it.
    void start();

    // The numbers 1 to count, in order, as the column i, with further columns made from i.
    QString series(int count, const QString& columns) const;
    // The same, the rows after the first quickRows a hundredth of a second apart, on a server
    // the tests can stop: however far ahead the program reads, and however much the connection
    // buffers, the server cannot have sent them all within the hours a test runs.
    QString seriesSlowingAfter(int count, int quickRows, const QString& columns) const;
    // The text of i, in a column the driver counts as long, so that rows are read one by one.
    QString longText() const;
    // A statement the server holds for the given seconds before it answers with n = 1.
    QString heldStatement(int seconds) const;
    // A connection string to the shared server whose sign-in the server holds for the given
    // seconds; empty where the driver cannot be told to.
    static QString heldSignIn(int seconds);
    // A statement that runs for longer than the query timeout.
    QString slowStatement() const;
    // What the driver's timeout message says.
    QString timeoutText() const;
    // Why the rows before a failing row are not all kept, where the driver loses some.
    QString rowsLostBeforeAFailure(bool readInBlocks) const;

    // Rows numbered 1 to count in the column i, one about every tenth of a second, in columns
    // that are fetched in blocks or read row by row.
    static QString trickle(int count, bool inBlocks);
    // Rows numbered 1 to count in the column i, each with a text of the given length in v.
    static QString longCells(int count, int characters, bool inBlocks);
    // Rows numbered 1 to count in the column i, each with a byte in v but the last, whose v
    // holds 30 MB: what the driver needs for it is a fraction of what its text takes.
    static QString hugeLastValue(int count);
    // Whether the driver can fetch a cell of that length in blocks at all.
    static bool boundCellsHold(int characters);
    // The connection string of the server the other tests share, for a process of the tests'
    // own that only reads from it.
    static QString sharedConnectionString();

    // A way the driver can be told to read a result, by options added to the connection string:
    // whether it holds the whole result before the first row is taken, or a few rows at a time.
    struct ReadingMode {
        const char* name;
        QString connectionOptions;
        bool driverHoldsResult;
    };
    static QList<ReadingMode> readingModes();

private:
    struct Own;
    std::unique_ptr<Own> m_own;
};
