#pragma once
// Files dropped from a file manager: a widget that takes them, and the check that the
// dropped paths are files at all, which every list applies before it adds them.

#include <QList>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sarvel {

// The local files of a drop, split into the ones a list can take and a message about the
// others ("... does not exist.", "... is a folder, not a file."), one line each.
struct DroppedFiles {
    std::vector<std::string> files;
    std::string refusal;  // empty when every path is a file
};
DroppedFiles CheckDroppedFiles(const QList<QUrl>& urls);

// Lets widget (or, for a list, its viewport) take drops of local files. A drag is accepted
// only while accepts() says so (the page's Add or Open is enabled); onDrop gets the URLs.
void AcceptFileDrops(QWidget* widget, std::function<bool()> accepts,
                     std::function<void(const QList<QUrl>&)> onDrop);

}  // namespace sarvel
