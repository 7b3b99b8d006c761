#pragma once
// The folder half of the file windows: the mounted file systems in the drive box, and the
// sub-folders of the current folder with ".." above them.

#include <QString>

class QComboBox;
class QLabel;
class QListWidget;

namespace sarvel {

// Fills the drive box with the mount points of the local file systems.
void FillDriveBox(QComboBox* drives);

// Lists the folders of directory, shows its path in label and selects in the drive box the
// mount that holds it.
void ShowFolder(const QString& directory, QListWidget* folders, QLabel* label, QComboBox* drives);

}  // namespace sarvel
