#include "wipe/gui/folder_browser.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>

#include "platform/drive_info.h"

namespace sarvel {

void FillDriveBox(QComboBox* drives) {
    // Mount points can be long paths: the box keeps a modest width and shows them in its
    // drop-down, so it never widens the window.
    drives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drives->setMinimumContentsLength(12);
    drives->clear();
    for (const MountEntry& drive : LocalDrives()) {
        drives->addItem(QString::fromStdString(drive.mountPoint));
    }
}

void ShowFolder(const QString& directory, QListWidget* folders, QLabel* label, QComboBox* drives) {
    folders->clear();
    const QDir dir(directory);
    if (!dir.isRoot()) folders->addItem("..");
    folders->addItems(
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    label->setText(directory);
    // The path wraps at its blanks; the whole of it is in the tip, and it does not widen the
    // window either.
    label->setToolTip(directory);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The drive box shows the longest mount point that holds the directory.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < drives->count(); ++i) {
        const QString mount = drives->itemText(i);
        const bool holds = directory == mount || mount == "/" || directory.startsWith(mount + '/');
        if (holds && mount.size() > bestLength) {
            best = i;
            bestLength = mount.size();
        }
    }
    if (best >= 0) drives->setCurrentIndex(best);
}

}  // namespace sarvel
