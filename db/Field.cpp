/*
 * Forwards every request to the cursor with the column's position, so the cursor's own checks
 * decide when a call throws.
 */
#include "db/Field.h"

#include "db/ResultCursor.h"

namespace db {

Field::Field(const ResultCursor& cursor, qint32 position) : m_cursor(&cursor), m_position(position)
{
}

QString Field::Name() const
{
    // Needs an open cursor but no current row.
    return m_cursor->columns().at(size_t(m_position)).name;
}

const db::Value& Field::Value() const
{
    return m_cursor->value(m_position);
}

QStringView Field::Text() const
{
    return m_cursor->text(m_position);
}

} // namespace db
