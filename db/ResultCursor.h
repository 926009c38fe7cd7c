#pragma once

#include "db/Column.h"
#include "db/Error.h"
#include "db/RowBlock.h"
#include "db/Value.h"

#include <memory>
#include <variant>
#include <vector>

namespace db {

// The open statement behind a result set: its columns and the row it stands on. Rows are read
// forward only, in blocks where the columns allow it; each row is read whole when the cursor
// reaches it, so a value can be asked for any number of times and in any order.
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
    void moveNext();
    void close();

private:
    void fetch();

    SQLHSTMT m_statement;
    std::vector<Column> m_columns;
    std::unique_ptr<RowBlock> m_block; // none: read row by row with SQLGetData
    std::vector<std::variant<Value, Error>> m_row;
    bool m_atEnd = false;
};

} // namespace db
