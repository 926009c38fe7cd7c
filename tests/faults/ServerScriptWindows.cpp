#include "ServerScript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

// Under Wine a Windows program cannot see a Linux program's output or exit status, so the
// scripts go to the helper the test runner started on this machine (tests/support/host-shell.py),
// which SARVELO_HOST_SHELL names as host:port:token.
QByteArray runServerScript(const char* server, const QString& script, const QStringList& arguments,
                           const QByteArray& input)
{
    const QStringList shell = qEnvironmentVariable("SARVELO_HOST_SHELL").split(u':');
    if (shell.size() != 3)
        qFatal("%s: SARVELO_HOST_SHELL names no helper to run its scripts (see "
               "scripts/wine-test.sh)",
               server);
    QTcpSocket socket;
    socket.connectToHost(shell[0], shell[1].toUShort());
    if (!socket.waitForConnected(10'000))
        qFatal("%s: the script helper does not answer: %s", server,
               qPrintable(socket.errorString()));
    const QJsonObject request{
        {QStringLiteral("token"), shell[2]},
        {QStringLiteral("arguments"),
         QJsonArray::fromStringList(
             QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + arguments)},
        {QStringLiteral("input"), QString::fromLatin1(input.toBase64())}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QByteArray answer;
    // Long enough for a restart that waits out the port the stopped server held.
    while (socket.state() != QAbstractSocket::UnconnectedState && socket.waitForReadyRead(180'000))
        answer += socket.readAll();
    answer += socket.readAll();
    const QJsonObject result = QJsonDocument::fromJson(answer).object();
    const QByteArray errors = QByteArray::fromBase64(result.value(u"errors").toString().toLatin1());
    if (result.isEmpty() || result.value(u"status").toInt(-1) != 0)
        qFatal("%s: %s", server, errors.constData());
    return QByteArray::fromBase64(result.value(u"output").toString().toLatin1());
}
