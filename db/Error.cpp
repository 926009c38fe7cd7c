/*
 * Builds the exceptions this layer throws, each a number with a description. The static functions
 * pair a condition with its number and fixed wording, and return the error rather than throw it,
 * so the throw stands at the caller.
 */
#include "db/Error.h"

namespace db {

// The text for what() is built from m_description because the parameter has already been moved
// from, which relies on the order the members are declared in. Number 208 with "Invalid object"
// gives "208 Invalid object".
Error::Error(qint32 number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QString::number(number).append(' ').append(m_description).toStdString())
{
}

Error Error::objectClosed()
{
    return {ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed.")};
}

Error Error::objectOpen()
{
    return {ObjectOpen, QStringLiteral("Operation is not allowed when the object is open.")};
}

Error Error::itemNotFound()
{
    return {ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to "
                                         "the requested name or ordinal.")};
}

Error Error::noCurrentRow()
{
    return {NoCurrentRow, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                         "been deleted.")};
}

Error Error::connectionClosed()
{
    return {ConnectionClosed, QStringLiteral("The connection cannot be used to perform this "
                                             "operation. It is either closed or invalid in this "
                                             "context.")};
}

Error Error::nulInConnectionString()
{
    return {InvalidArgument, QStringLiteral("The connection string holds a NUL character, which "
                                            "would cut it short on its way to the driver.")};
}

} // namespace db
