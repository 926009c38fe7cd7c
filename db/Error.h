#pragma once

#include <QString>
#include <exception>
#include <string>

namespace db {

// The layer's own failures carry the numbers ADO gives the same conditions, so a user who
// knows those numbers recognises them; driver failures carry the driver's native error.
enum ErrorNumber : qint32 {
    ObjectClosed = -2146824584,     // 0x800A0E78
    ObjectOpen = -2146824583,       // 0x800A0E79
    ItemNotFound = -2146825023,     // 0x800A0CC1
    NoCurrentRow = -2146825267,     // 0x800A0BCD
    ConnectionClosed = -2146824579, // 0x800A0E7D
    InvalidArgument = -2147024809,  // 0x80070057
    NoDiagnostics = -2147467259,    // 0x80004005
};

class Error : public std::exception {
public:
    Error(qint32 number, QString description);

    qint32 number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

    static Error objectClosed();
    static Error objectOpen();
    static Error itemNotFound();
    static Error noCurrentRow();
    static Error connectionClosed();
    static Error nulInConnectionString();

private:
    qint32 m_number;
    QString m_description;
    std::string m_what;
};

} // namespace db
