#pragma once

#include "TcpRelay.h"

#include <QString>
#include <QStringList>

// What a capture between the program and a TDS server shows.
namespace WireCapture {

// The statement's text and the row's differ, so that each is looked for on its own.
extern const QString statement;
extern const QString rowText;

// Which of the password, the statement and the row crossed the wire, in any form they take:
// "password", "statement", "row".
QStringList crossed(const TcpRelay& relay, const QString& password);

// Whether the program sent the server anything inside TLS after the handshake: its login, the
// password in it, and every statement go only that way on an encrypted session.
bool sentInsideTls(const QByteArray& toServer);

} // namespace WireCapture
