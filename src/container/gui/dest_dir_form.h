#pragma once
// TDestDirForm, "Select Destination Directory": a drive box and a directory list; the
// directory shown when OK is pressed is the answer. "New folder" makes a folder in it and
// goes there.

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace sarvel {

class TDestDirForm : public QDialog {
    Q_OBJECT
  public:
    explicit TDestDirForm(QWidget* parent = nullptr);

    void setDirectory(const QString& directory);
    QString directory() const { return directory_; }
    // Goes into a directory of the list ("..": up one level).
    void enter(const QString& name);
    // Makes the folder name in the directory shown and goes into it. Returns the reason when
    // it cannot be made (empty on success); nothing changes then.
    QString createFolder(const QString& name);
    // Asks for the new folder's name (empty: cancelled); the default is a small text prompt.
    void setFolderNameSource(std::function<QString()> source) { askName_ = std::move(source); }
    void NewFolderBtnClick();

    QComboBox* DriveComboBox1 = nullptr;
    QLabel* DirLabel = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QPushButton* NewFolderBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    void readDirectories();

    QString directory_;
    std::function<QString()> askName_;
};

}  // namespace sarvel
