#pragma once
// TDestDirForm, "Select Destination Directory": a drive box and a directory list; the
// directory shown when OK is pressed is the answer.

#include <QDialog>
#include <QString>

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

    QComboBox* DriveComboBox1 = nullptr;
    QLabel* DirLabel = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    void readDirectories();

    QString directory_;
};

}  // namespace sarvel
