#include "container/gui/dest_dir_form.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    FillDriveBox(DriveComboBox1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    for (QPushButton* button : {OKBtn, CancelBtn}) button->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { enter(item->text()); });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { setDirectory(DriveComboBox1->itemText(index)); });

    auto* buttons = new QHBoxLayout;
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
    resize(360, 400);
    setDirectory(QDir::currentPath());
}

void TDestDirForm::setDirectory(const QString& directory) {
    const QDir dir(directory);
    if (!directory.isEmpty() && dir.exists() && dir.isReadable()) {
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
