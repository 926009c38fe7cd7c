/*
 * Counts a cursor's columns and makes a new Field for a position each time one is asked for.
 */
#include "db/Fields.h"

#include "db/ResultCursor.h"

namespace db {

Fields::Fields(std::shared_ptr<const ResultCursor> cursor) : m_cursor(std::move(cursor)) {}

qint32 Fields::Count() const
{
    return qint32(m_cursor->columns().size());
}

Field Fields::Item(qint32 position) const
{
    // On a closed cursor Count throws objectClosed, unless the position is negative.
    if (position < 0 || position >= Count())
        throw Error::itemNotFound();
    return Field(*m_cursor, position);
}

} // namespace db
