// The single-instance channel: its protocol, a hand-off between two instances in one
// process, and the real program started twice.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <future>

#include "platform/profile_file.h"
#include "shell/instance_channel.h"

using namespace sarvel;

namespace {

// Sends from another thread while this one keeps serving.
bool sendServed(const QString& name, const InstanceRequest& request) {
    // The server in this thread answers only while its events are processed. So the send runs on
    // another thread, and this loop pumps events every 5 ms until it finishes.
    auto sent = std::async(std::launch::async, [&] { return SendInstanceRequest(name, request); });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return sent.get();
}

QString uniqueName() {
    // The process ID plus a random number keeps the names apart between runs and between tests
    // running side by side.
    return QString("sarvel3-test-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate());
}

}  // namespace

class InstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void protocolRoundTrip() {
        const InstanceRequest request{"activate", {"/a b/c.qex", "back\\slash", "two\nlines"}};
        const QByteArray wire = EncodeInstanceRequest(request);
        // The wire form is the command, then one line per argument with backslashes doubled and
        // newlines written as \n, and finally an empty line that ends the request.
        QCOMPARE(wire, QByteArray("activate\n/a b/c.qex\nback\\\\slash\ntwo\\nlines\n\n"));
        InstanceRequest decoded;
        QVERIFY(DecodeInstanceRequest(wire, decoded));
        QCOMPARE(decoded.command, request.command);
        QCOMPARE(decoded.arguments, request.arguments);

        // Each of these is refused: an unknown command, a missing final empty line, an argument
        // given to close, an empty command, and a 70000-byte argument.
        for (const QByteArray& bad :
             {QByteArray("explode\n\n"), QByteArray("activate\n"), QByteArray("close\n/extra\n\n"),
              QByteArray("\n"), QByteArray("activate\n") + QByteArray(70000, 'x') + "\n\n"}) {
            QVERIFY2(!DecodeInstanceRequest(bad, decoded), bad.left(20).constData());
        }
    }

    void secondInstanceHandsOver() {
        const QString name = uniqueName();
        InstanceServer first;
        QVERIFY(first.listen(name));
        QSignalSpy activate(&first, &InstanceServer::activateRequested);
        QSignalSpy minimize(&first, &InstanceServer::minimizeRequested);
        QSignalSpy close(&first, &InstanceServer::closeRequested);

        // The name is taken while the first one lives.
        InstanceServer second;
        // A second listen on the name fails while the first server holds it.
        QVERIFY(!second.listen(name));

        QVERIFY(sendServed(name, {"activate", {"/home/u/My Letter.txt"}}));
        QCOMPARE(activate.size(), 1);
        QCOMPARE(activate[0][0].toStringList(), QStringList{"/home/u/My Letter.txt"});
        QVERIFY(sendServed(name, {"minimize", {}}));
        QVERIFY(sendServed(name, {"close", {}}));
        QCOMPARE(minimize.size(), 1);
        QCOMPARE(close.size(), 1);
        // The sender reports false for a command that the server refuses.
        QVERIFY(!sendServed(name, {"shutdown", {}}));
    }

    void staleSocketIsReplaced() {
        // A socket file that nobody listens on, as a crashed instance leaves it.
        const QString name = uniqueName();
        const QByteArray path = QDir(QDir::tempPath()).filePath(name).toUtf8();
        // Binding creates the socket file. Closing without listening leaves the file with nobody
        // accepting on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(QString::fromUtf8(path)));
        // The send gives up after the 300 ms limit passed as its last argument.
        QVERIFY(!SendInstanceRequest(name, {"activate", {}}, 300));

        InstanceServer server;
        // listen still succeeds on the leftover socket file.
        QVERIFY(server.listen(name));
        QVERIFY(sendServed(name, {"activate", {}}));
    }

    void realProgramStartedTwice() {
        const QString program = QString(SARVEL_BIN_DIR) + "/sarvel3";
        if (!QFileInfo::exists(program)) QSKIP("sarvel3 is not built");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both processes place their socket, named sarvel3 followed by the user ID, in this
        // directory.
        env.insert("TMPDIR", home.path());  // the channel's socket lives here
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        const QString socket = home.filePath(QString("sarvel3-%1").arg(::getuid()));
        // The socket file appearing shows that the first instance is listening.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        // The second start hands its file argument over and exits with 0, while the first keeps
        // running.
        second.start(program, {home.filePath("letter.txt")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // The launcher's close request ends the first the ordinary way, saving the options.
        QVERIFY(SendInstanceRequest(socket, {"close", {}}));
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        const ProfileFile saved =
            ProfileFile::Load(home.filePath("config/sarvel/sarvel.ini").toStdString());
        // value_or("missing") tells an absent key apart from one stored as "false".
        QCOMPARE(saved.value("Sarvel Options", "SaveOptions").value_or("missing"),
                 std::string("false"));
    }
};

QTEST_GUILESS_MAIN(InstanceTest)
#include "instance_test.moc"
