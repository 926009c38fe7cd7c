#pragma once

#include "db/Field.h"

#include <memory>

namespace db {

// The columns of a result set, in column order.
class Fields {
public:
    explicit Fields(std::shared_ptr<const ResultCursor> cursor);

    qint32 Count() const;
    // The field at a 0-based position.
    Field Item(qint32 position) const;

private:
    std::shared_ptr<const ResultCursor> m_cursor;
};

} // namespace db
