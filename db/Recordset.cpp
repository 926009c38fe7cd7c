/*
 * Puts a check for an open cursor in front of every call on the result set, whether it never had a
 * cursor or has been closed since.
 */
#include "db/Recordset.h"

#include "db/ResultCursor.h"

namespace db {

// m_fields shares m_cursor, not the parameter, which is empty by then; m_cursor must stay declared
// first.
Recordset::Recordset(std::shared_ptr<ResultCursor> cursor)
    : m_cursor(std::move(cursor)), m_fields(m_cursor)
{
}

const ResultCursor& Recordset::openCursor() const
{
    if (!m_cursor || !m_cursor->isOpen())
        throw Error::objectClosed();
    return *m_cursor;
}

const db::Fields& Recordset::Fields() const
{
    openCursor();
    return m_fields;
}

bool Recordset::isEOF() const
{
    return openCursor().atEnd();
}

void Recordset::MoveNext()
{
    openCursor();
    m_cursor->moveNext();
}

void Recordset::whileWaitingForRows(std::function<void()> step)
{
    openCursor();
    m_cursor->whileWaitingForRows(std::move(step));
}

// A second Close throws, although ResultCursor::close can be repeated.
void Recordset::Close()
{
    openCursor();
    m_cursor->close();
}

} // namespace db
