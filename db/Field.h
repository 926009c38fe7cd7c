#pragma once

#include "db/Value.h"

#include <QString>
#include <memory>

namespace db {

class ResultCursor;

// One column of a result set; its value is that of the row the result set stands on.
class Field {
public:
    Field(std::shared_ptr<const ResultCursor> cursor, qint32 position);

    QString Name() const;
    db::Value Value() const;

private:
    std::shared_ptr<const ResultCursor> m_cursor;
    qint32 m_position;
};

} // namespace db
