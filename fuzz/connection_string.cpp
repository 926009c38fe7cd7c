// For any four field texts, the connection string built of them holds exactly the attributes
// DRIVER, SERVER, UID, PWD and DATABASE, with the fields as their values: no field can end its
// attribute early and add or change another. The input holds the fields split at byte 0xFF, which
// no UTF-8 text holds.
#include "ui/login/ConnectionString.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

using Attributes = QList<std::pair<QString, QString>>;

// The attributes as an ODBC driver reads them: separated by ";", each "key=value", where a value
// that starts with "{" runs to the first "}" not followed by another and "}}" stands for "}".
std::optional<Attributes> parse(const QString& text)
{
    Attributes attributes;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype equals = text.indexOf(u'=', at);
        if (equals < 0)
            return std::nullopt;
        const QString key = text.mid(at, equals - at);
        QString value;
        at = equals + 1;
        if (at < text.size() && text[at] == u'{') {
            for (++at;; ++at) {
                if (at == text.size())
                    return std::nullopt; // no closing brace
                if (text[at] == u'}' && (at + 1 == text.size() || text[at + 1] != u'}'))
                    break;
                if (text[at] == u'}')
                    ++at;
                value += text[at];
            }
            ++at;
            if (at < text.size() && text[at] != u';')
                return std::nullopt; // more after the closing brace
        } else {
            const qsizetype semicolon = text.indexOf(u';', at);
            const qsizetype end = semicolon < 0 ? text.size() : semicolon;
            value = text.mid(at, end - at);
            at = end;
        }
        attributes.append({key, value});
        ++at; // the ";"
    }
    return attributes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).split('\xff');
    QString fields[4];
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i)
        fields[i] = QString::fromUtf8(parts[i]);
    // The driver is given the string up to its first NUL, which no field can therefore hold;
    // keeping NUL out of the fields is the login dialog's business.
    for (const QString& field : fields)
        if (field.contains(QChar(u'\0')))
            return -1;

    const QString built = connectionString(fields[0], fields[1], fields[2], fields[3]);
    const Attributes expected = {{QStringLiteral("DRIVER"), QStringLiteral("SQL Server")},
                                 {QStringLiteral("SERVER"), fields[0]},
                                 {QStringLiteral("UID"), fields[1]},
                                 {QStringLiteral("PWD"), fields[2]},
                                 {QStringLiteral("DATABASE"), fields[3]}};
    if (parse(built) != expected) {
        fprintf(stderr, "the connection string does not hold the fields: %s\n",
                built.toUtf8().constData());
        abort();
    }
    return 0;
}
