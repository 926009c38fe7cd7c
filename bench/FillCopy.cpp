/*
 * Times how long a query's result takes to get into the list, with or without a yield after each
 * added row. Connecting, executing and closing go through onReadingThread() and stay outside the
 * clock, while the fill runs on the calling thread. A step that fails is skipped and the fill goes
 * on, except where going on could loop without end.
 */
#include "FillCopy.h"

#include "ReadingThread.h"
#include "db/Connection.h"
#include "ui/common/Failure.h"
#include "ui/query/FillYield.h"
#include "ui/query/ResultList.h"

#include <QElapsedTimer>
#include <optional>

qint64 timedFillCopy(const QString& connectionString, const QString& statement, ResultList& list,
                     bool yield)
{
    db::Connection connection;
    connection.setConnectionString(connectionString);
    std::unique_ptr<db::Recordset> rsQuery;
    onReadingThread([&] {
        connection.Open();
        rsQuery = connection.Execute(statement);
    });

    QElapsedTimer clock;
    clock.start();
    qint32 i = 0;
    skipOnFailure([&] { list.clearColumnHeaders(); });
    skipOnFailure([&] {
        const qint32 n = rsQuery->Fields().Count();
        for (i = 0; i < n; ++i)
            skipOnFailure([&] { list.addColumnHeader(rsQuery->Fields().Item(i).Name()); });
    });
    skipOnFailure([&] { list.clearListItems(); });
    skipOnFailure([&] { list.setVisible(false); });
    FillYield fillYield;
    for (;;) {
        // Starts as true so that a failing end test ends the loop.
        bool atEnd = true;
        skipOnFailure([&] { atEnd = rsQuery->isEOF(); });
        if (atEnd)
            break;
        // Stays empty when the row could not be added; its cells are then skipped, but the record
        // still advances.
        std::optional<qint32> line;
        skipOnFailure([&] { line = list.addListItem(); });
        if (yield)
            skipOnFailure([&] { fillYield(); });
        qint32 m = 0;
        skipOnFailure([&] { m = list.columnHeaderCount(); });
        for (i = 0; line && i < m; ++i) {
            skipOnFailure([&] {
                if (rsQuery->Fields().Item(i).Value().isNull())
                    return;
                const QStringView text = rsQuery->Fields().Item(i).Text();
                if (i == 0)
                    list.setItemText(*line, text);
                else
                    list.setSubItem(*line, i, text);
            });
        }
        // Stays false when MoveNext() fails, which ends the loop instead of reading the same
        // record again.
        bool advanced = false;
        skipOnFailure([&] {
            rsQuery->MoveNext();
            advanced = true;
        });
        if (!advanced)
            break;
    }
    skipOnFailure([&] { list.setVisible(true); });
    const qint64 elapsed = clock.nsecsElapsed();

    onReadingThread([&] {
        rsQuery->Close();
        connection.Close();
    });
    return elapsed;
}
