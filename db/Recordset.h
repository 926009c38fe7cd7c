#pragma once

#include "db/Fields.h"

#include <functional>
#include <memory>

namespace db {

// The first result of a statement, read forward only. A statement without columns gives a
// closed result set, on which every read fails.
class Recordset {
public:
    Recordset() = default;
    explicit Recordset(std::shared_ptr<ResultCursor> cursor);

    // Kept with the result set rather than made at each call, as a fill asks for it twice a cell.
    const db::Fields& Fields() const;
    bool isEOF() const;
    void MoveNext();
    void Close();
    // What to do while the next row has not been read yet, as the rows of a slow server
    // trickle in: run every few milliseconds until it is there.
    void whileWaitingForRows(std::function<void()> step);

private:
    const ResultCursor& openCursor() const;

    std::shared_ptr<ResultCursor> m_cursor;
    db::Fields m_fields{nullptr};
};

} // namespace db
