/*
 * Carries one command per connection over a per-user local socket, from a second start of the
 * program to the running one. The sending side encodes an InstanceRequest as newline-ended text,
 * connects, writes it and waits for an "ok" or "error" line. On the running side, InstanceServer
 * collects each connection's bytes until the request ends, then decodes it and answers. It closes
 * the connection and only after that emits the signal for the command. listen must succeed before
 * any request is served, and it refuses a name on which another instance still answers.
 */
#include "shell/instance_channel.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <memory>

namespace sarvel {
namespace {

// Upper bound in bytes (65536) on both sides: the server stops waiting once its buffer passes it,
// and the decoder rejects anything longer.
constexpr qsizetype kMaxRequest = 64 * 1024;

// Doubling each backslash stops an argument holding a backslash followed by the letter n from
// decoding as a line break. A real line break becomes backslash and n, so an encoded argument
// never spans two lines.
QString escapeArgument(const QString& argument) {
    QString out;
    for (QChar c : argument) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapeArgument(const QString& line) {
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A backslash followed by n gives a line break, and followed by any other character gives
        // that character; a backslash that ends the line is kept as it is.
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            out += line[i] == 'n' ? QChar('\n') : line[i];
        } else {
            out += line[i];
        }
    }
    return out;
}

bool knownCommand(const QString& command) {
    return command == "activate" || command == "minimize" || command == "close";
}

}  // namespace

QString DefaultInstanceName() {
    return QString("sarvel3-%1").arg(::getuid());
}

QByteArray EncodeInstanceRequest(const InstanceRequest& request) {
    QString text = request.command + '\n';
    for (const QString& argument : request.arguments) {
        // An empty argument would end the request early: it carries no path anyway.
        if (!argument.isEmpty()) text += escapeArgument(argument) + '\n';
    }
    // The empty line that ends the request: "close" with no arguments encodes as close, line
    // break, line break.
    text += '\n';
    return text.toUtf8();
}

bool DecodeInstanceRequest(const QByteArray& data, InstanceRequest& request) {
    if (data.size() > kMaxRequest || !data.endsWith("\n\n")) return false;
    // Removing the two closing line breaks leaves the command and the escaped arguments joined by
    // single line breaks, so split puts the command first and one argument on each further line;
    // for example, activate with two arguments gives three lines.
    const QStringList lines = QString::fromUtf8(data.left(data.size() - 2)).split('\n');
    if (lines.isEmpty() || !knownCommand(lines.first())) return false;
    request.command = lines.first();
    request.arguments.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) request.arguments << unescapeArgument(lines[i]);
    // Only activate may carry arguments; minimize or close followed by any argument line is
    // refused.
    return request.command == "activate" || request.arguments.isEmpty();
}

bool SendInstanceRequest(const QString& name, const InstanceRequest& request,
                         int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(EncodeInstanceRequest(request));
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    QByteArray answer;
    // Reads until a line break arrives; each wait gets the full timeout, and a timeout ends the
    // loop so the answer is judged on what came so far.
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) break;
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n");
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
}

InstanceServer::~InstanceServer() {
    server_->close();
}

bool InstanceServer::listen(const QString& name) {
    // A live instance answers a connection. Ask first: binding with owner-only access puts
    // the new socket in place by a rename, which would silently take the name over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
    // Nobody answers: whatever is there was left behind by an instance that crashed.
    QLocalServer::removeServer(name);
    // Also false when binding the name fails.
    return server_->listen(name);
}

void InstanceServer::serve(QLocalSocket* socket) {
    // The socket deletes itself once the client goes, which also removes the readyRead connection
    // below and releases the shared buffer it captures.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // A lone line break counts as complete so the server answers at once; the decoder refuses
        // it, so it is answered error. A buffer past the limit is handed on too and refused for
        // its size.
        const bool complete = buffer->endsWith("\n\n") || *buffer == "\n";
        if (!complete && buffer->size() <= kMaxRequest) return;
        InstanceRequest request;
        const bool valid = DecodeInstanceRequest(*buffer, request);
        buffer->clear();
        // The answer is written and the connection closed before any signal is emitted, so the
        // sending start gets its ok before the workbench acts on the command.
        socket->write(valid ? "ok\n" : "error\n");
        socket->flush();
        socket->disconnectFromServer();
        if (!valid) return;
        if (request.command == "activate") emit activateRequested(request.arguments);
        if (request.command == "minimize") emit minimizeRequested();
        if (request.command == "close") emit closeRequested();
    });
}

}  // namespace sarvel
