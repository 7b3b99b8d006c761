#pragma once
// TFileDialog1, "Select Files": picks one or many files of one directory. After it closes
// the caller reads the name field, the directory and the selected names: a name field that
// contains " files selected" means the selection counts, any other text is one file name,
// and an empty one means the user cancelled.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace sarvel {

class TFileDialog1 : public QDialog {
    Q_OBJECT
  public:
    explicit TFileDialog1(QWidget* parent = nullptr);
    ~TFileDialog1() override;

    // The directory shown when the dialog opens (the last-used directory).
    void setDirectory(const QString& directory);
    QString directory() const { return directory_; }
    QString fileName() const;
    // The selected names of the file list, in list order.
    QStringList selectedNames() const;
    // Sets the file list's mask and reads the directory again.
    void setMask(const QString& mask);

    // The handlers.
    void okPressed();
    void allPressed();
    void selectionSettled();  // after a mouse or key release in the file list

    QLineEdit* Edit1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QLabel* DirLabel = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;

  public slots:
    void reject() override;  // Cancel: the name field is emptied

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void readFiles();
    void readDirectories();
    void fillDrives();
    // False (with a beep) when the folder cannot be read; nothing changes then.
    bool changeDirectory(const QString& directory);

    QString directory_;
    QMetaObject::Connection focusWatch_;  // the application's focus changes, while we exist
    QString mask_ = "*.*";
};

}  // namespace sarvel
