#pragma once

#include "db/BatchReader.h"
#include "db/Column.h"
#include "db/ReadAhead.h"
#include "db/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace db {

// The open statement behind a result set: its columns and the row it stands on. Rows are read
// forward only, in blocks where the columns allow it. The first row is read here; the rest are
// read ahead on worker threads while this one takes them, so a value can be asked for any
// number of times and in any order. Values are turned into text on the way, in the locale
// that was the default when the result was opened.
class ResultCursor {
public:
    // Takes over an executed statement whose first result has columns.
    explicit ResultCursor(SQLHSTMT statement);
    ~ResultCursor();
    ResultCursor(const ResultCursor&) = delete;
    ResultCursor& operator=(const ResultCursor&) = delete;

    bool isOpen() const { return m_statement != SQL_NULL_HSTMT; }
    const std::vector<Column>& columns() const;
    bool atEnd() const;
    // A cell that could not be read throws its own failure, and only that cell.
    const Value& value(qint32 column) const;
    // The value as the list shows it: empty for NULL. It fails where the value does.
    QStringView text(qint32 column) const;
    void moveNext();
    void close();
    // What this thread does whenever it has to wait for rows not read yet, every few
    // milliseconds until they are there.
    void whileWaitingForRows(std::function<void()> step) { m_whileWaiting = std::move(step); }

private:
    size_t cellIndex(qint32 column) const;

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    std::unique_ptr<BatchReader> m_reader;
    std::unique_ptr<ReadAhead> m_readAhead; // none once the first batch was the last
    std::unique_ptr<RowBatch> m_batch;
    size_t m_row = 0; // within the batch
    std::function<void()> m_whileWaiting;
    bool m_atEnd = false;
};

} // namespace db
