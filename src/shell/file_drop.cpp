/*
 * Lets a list accept files dragged in from a file manager. An event filter accepts a drag only
 * when the owner's check allows it and a local file is present. On a drop it hands the URLs to the
 * owner's callback on a later event-loop pass. CheckDroppedFiles turns those URLs into existing
 * file paths plus a message listing the missing paths and folders.
 */
#include "shell/file_drop.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace sarvel {
namespace {

// More refused paths than this are summed up in one line.
constexpr int kRefusalLines = 10;

bool HasLocalFile(const QMimeData* data) {
    // One local file among the URLs is enough to accept the drag.
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}

class FileDropFilter : public QObject {
  public:
    FileDropFilter(QObject* parent, std::function<bool()> accepts,
                   std::function<void(const QList<QUrl>&)> onDrop)
        : QObject(parent), accepts_(std::move(accepts)), onDrop_(std::move(onDrop)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Drag-enter and drag-move events both derive from QDropEvent, which gives the
                // mime data and the accept calls.
                auto* drag = static_cast<QDropEvent*>(event);
                if (accepts_() && HasLocalFile(drag->mimeData())) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                // Returning true consumes the event either way, so the widget's own drag handling
                // never runs.
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!accepts_() || !HasLocalFile(drop->mimeData())) {
                    drop->ignore();
                    return true;
                }
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                // The file manager waits for the drop to end; the list work (and any
                // message box) comes after it.
                const QList<QUrl> urls = drop->mimeData()->urls();
                QMetaObject::invokeMethod(
                    this, [this, urls] { onDrop_(urls); }, Qt::QueuedConnection);
                return true;
            }
            default:
                // All other events go to the widget as usual.
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    std::function<bool()> accepts_;
    std::function<void(const QList<QUrl>&)> onDrop_;
};

}  // namespace

DroppedFiles CheckDroppedFiles(const QList<QUrl>& urls) {
    DroppedFiles dropped;
    int refused = 0;
    for (const QUrl& url : urls) {
        // Non-local URLs are skipped without being counted or mentioned.
        if (!url.isLocalFile()) continue;
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        const QFileInfo info(path);
        QString reason;
        if (!info.exists()) {
            reason = path + " does not exist.";
        } else if (info.isDir()) {
            reason = path + " is a folder, not a file.";
        } else {
            dropped.files.push_back(path.toStdString());
            continue;
        }
        // Because the increment is postfix, the first ten refusals are listed. For example, 13
        // refused paths give ten lines and then "... and 3 more not added."
        if (refused++ < kRefusalLines) {
            // The lines are joined by "\r".
            if (!dropped.refusal.empty()) dropped.refusal += "\r";
            dropped.refusal += reason.toStdString();
        }
    }
    if (refused > kRefusalLines) {
        dropped.refusal +=
            "\r... and " + std::to_string(refused - kRefusalLines) + " more not added.";
    }
    return dropped;
}

void AcceptFileDrops(QWidget* widget, std::function<bool()> accepts,
                     std::function<void(const QList<QUrl>&)> onDrop) {
    QWidget* target = widget;
    // A scroll area receives drag events on its viewport, so the filter and the accept flag go
    // there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) target = area->viewport();
    target->setAcceptDrops(true);
    // The filter's parent is the widget, so the filter is destroyed with it.
    target->installEventFilter(new FileDropFilter(widget, std::move(accepts), std::move(onDrop)));
}

}  // namespace sarvel
