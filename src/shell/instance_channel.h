#pragma once
// The single-instance channel: a per-user local socket through which a second start of the
// workbench hands its arguments to the first and ends, and through which the mail launcher
// asks the workbench to minimise or to close.
//
// Protocol (one request per connection, UTF-8 text, every line ended by "\n"):
//   line 1        the command: "activate", "minimize" or "close"
//   next lines    for "activate" only: one argument per line, a backslash written "\\" and
//                 a line break inside an argument written "\n"
//   empty line    ends the request
// The workbench acts on the request, answers "ok\n" and closes the connection. A request
// longer than 64 KiB, or with an unknown command, is answered "error\n" and ignored.
// The socket is named "sarvel3-<uid>"; with Qt's local sockets on Linux it lives in the
// temporary folder ($TMPDIR or /tmp) and only its owner may connect.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace sarvel {

// "sarvel3-" followed by the user's numeric id.
QString DefaultInstanceName();

// One request of the protocol, encoded and decoded.
struct InstanceRequest {
    QString command;
    QStringList arguments;
};
QByteArray EncodeInstanceRequest(const InstanceRequest& request);
// Decodes a complete request (ending in an empty line); false when it is malformed.
bool DecodeInstanceRequest(const QByteArray& data, InstanceRequest& request);

// Sends a request to a running workbench and waits for its answer. False when no instance
// answers (none is running, or the socket is stale).
bool SendInstanceRequest(const QString& name, const InstanceRequest& request,
                         int timeoutMilliseconds = 3000);

class InstanceServer : public QObject {
    Q_OBJECT
  public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening. A socket left behind by a crashed instance is removed; false when
    // another instance answers on the name (the caller should hand over to it instead).
    bool listen(const QString& name);

  signals:
    void activateRequested(const QStringList& arguments);
    void minimizeRequested();
    void closeRequested();

  private:
    void serve(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};

}  // namespace sarvel
