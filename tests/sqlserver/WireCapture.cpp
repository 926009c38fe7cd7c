#include "WireCapture.h"

namespace WireCapture {

const QString statement = QStringLiteral("SELECT REVERSE('sarvelo wire statement') AS r");
const QString rowText = QStringLiteral("tnemetats eriw olevras");

namespace {

QByteArray utf16(const QString& text)
{
    return {reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))};
}

// TDS's login packet hides the password only thus: each byte of its UTF-16 form has its
// halves swapped and is XORed with 0xA5.
QByteArray obfuscated(const QString& password)
{
    QByteArray bytes = utf16(password);
    for (char& byte : bytes) {
        const auto value = uchar(byte);
        byte = char(uchar((value << 4) | (value >> 4)) ^ 0xA5);
    }
    return bytes;
}

bool holds(const QByteArray& bytes, const QString& text)
{
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16(text));
}

constexpr char preloginPacket = 0x12;
constexpr char tlsApplicationData = 0x17;
constexpr qsizetype tdsHeader = 8;
constexpr qsizetype tlsHeader = 5;

quint16 bigEndian(const QByteArray& bytes, qsizetype at)
{
    return quint16(uchar(bytes[at]) << 8 | uchar(bytes[at + 1]));
}

} // namespace

QStringList crossed(const TcpRelay& relay, const QString& password)
{
    const QByteArray toServer = relay.toServer();
    const QByteArray toProgram = relay.toProgram();
    const auto either = [&](const QString& text) {
        return holds(toServer, text) || holds(toProgram, text);
    };
    QStringList found;
    if (either(password) || toServer.contains(obfuscated(password)))
        found << QStringLiteral("password");
    if (either(statement))
        found << QStringLiteral("statement");
    if (either(rowText))
        found << QStringLiteral("row");
    return found;
}

// The TLS handshake goes inside TDS PRELOGIN packets; what follows it goes as TLS records of
// their own, the login and every request among them as application data.
bool sentInsideTls(const QByteArray& toServer)
{
    qsizetype at = 0;
    while (at + tlsHeader <= toServer.size()) {
        if (toServer[at] == preloginPacket && at + tdsHeader <= toServer.size()) {
            at += qMax<qsizetype>(bigEndian(toServer, at + 2), tdsHeader);
        } else if (toServer[at + 1] == 0x03) {
            if (toServer[at] == tlsApplicationData)
                return true;
            at += tlsHeader + bigEndian(toServer, at + 3);
        } else {
            // Neither: a session without TLS, whose login goes as a TDS packet of its own.
            return true;
        }
    }
    return false;
}

} // namespace WireCapture
