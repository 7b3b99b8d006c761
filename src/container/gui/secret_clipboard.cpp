/*
 * Puts text on the clipboard with the "secret" password-manager hint and schedules a later clear.
 * The clear acts only while the clipboard still holds that same data object. PutSecretText and
 * SecretTextEdit both build their data with SecretMimeData and hand it to ClearSecretLater. The
 * edit does this for every selection Qt asks it to export, which covers copy, cut and drag.
 */
#include "container/gui/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTimer>

namespace sarvel {
namespace {

constexpr const char* kHintFormat = "x-kde-passwordManagerHint";

}  // namespace

QMimeData* SecretMimeData(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kHintFormat, QByteArrayLiteral("secret"));
    return data;
}

bool IsMarkedSecret(const QMimeData* data) {
    return data != nullptr && data->data(kHintFormat) == QByteArrayLiteral("secret");
}

void ClearSecretLater(QMimeData* data, int seconds) {
    // Null data or a non-positive time schedules nothing, so the data stays until something
    // replaces it.
    if (data == nullptr || seconds <= 0) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard deletes our data once something else takes its place, so a guarded
    // pointer tells whether it is still ours; the comparison covers a platform that keeps it.
    const QPointer<QMimeData> ours(data);
    // The timer is tied to the clipboard object, so it is dropped if that object goes away;
    // seconds are converted to milliseconds.
    QTimer::singleShot(seconds * 1000, clipboard, [clipboard, ours] {
        for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            // The X selection is checked only where the platform has one.
            if (mode == QClipboard::Selection && !clipboard->supportsSelection()) continue;
            if (ours && clipboard->mimeData(mode) == ours.data()) clipboard->clear(mode);
        }
    });
}

bool PutSecretText(const QString& text, int seconds) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QMimeData* data = SecretMimeData(text);
    clipboard->setMimeData(data);
    ClearSecretLater(data, seconds);
    // False when reading the clipboard back does not give exactly the text that was set.
    return clipboard->text() == text;
}

QMimeData* SecretTextEdit::createMimeDataFromSelection() const {
    // The selection is taken as plain text, so any formatting is dropped from what leaves the
    // editor.
    QMimeData* data = SecretMimeData(textCursor().selection().toPlainText());
    ClearSecretLater(data, clearSeconds_);
    return data;
}

}  // namespace sarvel
