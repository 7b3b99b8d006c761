// A foreign program for the hot-key tests: one X11 window with a text field, driven through
// standard input and reporting through standard output, one line each.
//
//   in:  set <hex>          the field's text (UTF-8, hex-encoded)
//        select <from> <to> selects characters [from, to) and offers them as the PRIMARY
//                           selection, as text fields do when the user selects; from == to
//                           deselects and gives the selection up
//        focus              takes the keyboard focus
//   out: window <id>        once, when the window is up: the X window that holds the focus
//        text <hex>         whenever the field's text changes
//        ok                 after each command

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <cstdio>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void run(QPlainTextEdit& field, const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    const QByteArray& command = words.value(0);
    if (command == "set") {
        field.setPlainText(QString::fromUtf8(QByteArray::fromHex(words.value(1))));
    } else if (command == "select") {
        const int from = words.value(1).toInt();
        const int to = words.value(2).toInt();
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field.setTextCursor(cursor);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (from != to) {
            clipboard->setText(cursor.selection().toPlainText(), QClipboard::Selection);
        } else if (clipboard->ownsSelection()) {
            clipboard->clear(QClipboard::Selection);
        }
    } else if (command == "focus") {
        field.window()->raise();
        field.window()->activateWindow();
        field.setFocus();
    }
    say("ok");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit field;
    field.setWindowTitle("Foreign text window");
    field.resize(400, 200);
    QObject::connect(&field, &QPlainTextEdit::textChanged,
                     [&field] { say("text " + field.toPlainText().toUtf8().toHex()); });
    field.show();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<int>(got));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run(field, line);
        }
    });
    say("window " + QByteArray::number(static_cast<qulonglong>(field.winId())));
    return QApplication::exec();
}
