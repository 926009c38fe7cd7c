#pragma once

#include <QList>
#include <QString>

namespace db {

// One "key=value" of a connection string: the value without its braces, and the whole as it
// was written.
struct ConnectionStringAttribute {
    QString key;
    QString value;
    QString text;
};

// Reads a connection string the way the driver manager does: a value in braces runs to its
// closing brace, a doubled "}}" standing for one "}".
QList<ConnectionStringAttribute> connectionStringAttributes(const QString& connectionString);

} // namespace db
