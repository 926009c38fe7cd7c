#pragma once

#include "db/Value.h"

#include <QString>
#include <QStringView>

namespace db {

class ResultCursor;

// One column of a result set; its value is that of the row the result set stands on. A field
// is asked for twice a cell, so it does not share in keeping the result alive: it is good for
// as long as the fields it came from.
class Field {
public:
    Field(const ResultCursor& cursor, qint32 position);

    QString Name() const;
    // Both hold until the result set moves on or is closed; a fill reads millions of them, so
    // they are not copied.
    const db::Value& Value() const;
    // The value as the list shows it, in the regional settings the result was opened with.
    QStringView Text() const;

private:
    const ResultCursor* m_cursor;
    qint32 m_position;
};

} // namespace db
