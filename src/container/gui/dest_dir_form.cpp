/*
 * Builds the destination-directory dialog around one state field, directory_, the folder currently
 * shown. Every way of moving goes through setDirectory: the constructor's start in the working
 * directory, the drive box, activating a list item and creating a folder. setDirectory accepts
 * only existing, readable folders and then refills the list through ShowFolder. OK and Cancel only
 * accept or reject, and the caller reads directory() afterwards. New folder asks for a name
 * through a replaceable source and shows any creation error in a message box.
 */
#include "container/gui/dest_dir_form.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "container/gui/qt_interaction.h"
#include "wipe/gui/folder_browser.h"

namespace sarvel {

TDestDirForm::TDestDirForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TDestDirForm");
    setWindowTitle("Select Destination Directory");
    DirLabel = new QLabel(this);
    DirLabel->setObjectName("DirLabel");
    DirLabel->setWordWrap(true);
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    DirectoryListBox1->setAccessibleName("Directories");
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    FillDriveBox(DriveComboBox1);
    NewFolderBtn = new QPushButton("&New folder", this);
    NewFolderBtn->setObjectName("NewFolderBtn");
    NewFolderBtn->setToolTip("Make a folder in the directory shown");
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // None of the buttons becomes the default on focus, so Enter is not taken over by a button.
    for (QPushButton* button : {NewFolderBtn, OKBtn, CancelBtn}) button->setAutoDefault(false);
    connect(NewFolderBtn, &QPushButton::clicked, this, &TDestDirForm::NewFolderBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { enter(item->text()); });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { setDirectory(DriveComboBox1->itemText(index)); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewFolderBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    auto* directories = new QLabel("&Directories:", this);
    directories->setBuddy(DirectoryListBox1);
    auto* drives = new QLabel("Dri&ves:", this);
    drives->setBuddy(DriveComboBox1);
    layout->addWidget(directories);
    layout->addWidget(DirLabel);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addWidget(drives);
    layout->addWidget(DriveComboBox1);
    layout->addLayout(buttons);
    resize(380, 400);
    setDirectory(QDir::currentPath());
    askName_ = [this] {
        return QInputDialog::getText(this, "New folder", "Name of the new folder:");
    };
}

QString TDestDirForm::createFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    // Blank names after trimming, the dot names and names with a slash are refused, so the folder
    // is always made directly inside directory_. The message quotes the name as typed.
    if (trimmed.isEmpty() || trimmed == "." || trimmed == ".." || trimmed.contains('/'))
        return QString("\"%1\" is not a folder name.").arg(name);
    const QString path = QDir(directory_).absoluteFilePath(trimmed);
    // An existing file or folder of that name blocks creation.
    if (QFileInfo::exists(path)) return QString("%1 already exists.").arg(trimmed);
    // The process umask reduces the 0777 mode; errno is read straight after the failed call.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return QString("Cannot create %1: %2")
            .arg(trimmed, QString::fromLocal8Bit(strerror(errno)));
    // Only on success does the dialog move into the new folder; on any error directory_ and the
    // list stay as they were.
    setDirectory(path);
    return {};
}

void TDestDirForm::NewFolderBtnClick() {
    // A missing source and an empty answer both mean cancel.
    const QString name = askName_ ? askName_() : QString();
    if (name.isEmpty()) return;
    const QString error = createFolder(name);
    if (error.isEmpty()) return;
    QMessageBox box(QMessageBox::Critical, BoxTitle(), error, QMessageBox::Ok, this);
    PrepareMessageBox(box);
    box.exec();
}

void TDestDirForm::setDirectory(const QString& directory) {
    const QDir dir(directory);
    // An empty, missing or unreadable target keeps the current folder. Only a first call with no
    // folder yet falls back to the working directory. The list is refilled in every case.
    if (!directory.isEmpty() && dir.exists() && dir.isReadable()) {
        // Stored absolute and cleaned, e.g. "/home/a/../b/." becomes "/home/b".
        directory_ = QDir::cleanPath(dir.absolutePath());
    } else if (directory_.isEmpty()) {
        directory_ = QDir::currentPath();
    }
    readDirectories();
}

void TDestDirForm::enter(const QString& name) {
    setDirectory(QDir(directory_).absoluteFilePath(name));
}

void TDestDirForm::readDirectories() {
    ShowFolder(directory_, DirectoryListBox1, DirLabel, DriveComboBox1);
}

}  // namespace sarvel
