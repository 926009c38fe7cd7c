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
    // Both hold until the result set moves on or is closed; a fill reads millions of them, so
    // they are not copied.
    const db::Value& Value() const;
    // The value as the list shows it, in the regional settings the result was opened with.
    const QString& Text() const;

private:
    std::shared_ptr<const ResultCursor> m_cursor;
    qint32 m_position;
};

} // namespace db
