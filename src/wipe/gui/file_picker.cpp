/*
 * Runs the "Select Files" dialog: a name field and file list on the left; the folder list, path
 * label and drive box on the right; and OK, All and Cancel. The dialog's state is directory_ and
 * mask_. readFiles lists directory_ through mask_, and readDirectories passes directory_ to
 * ShowFolder, which fills the folder list, the label and the drive box. Folder and drive choices,
 * and folders typed into the name field through okPressed, all go through changeDirectory, which
 * rereads both lists. Enter and double-clicks lead to okPressed, and mouse or key releases in the
 * file list update the name field through selectionSettled.
 */
#include "wipe/gui/file_picker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "wipe/gui/folder_browser.h"

namespace sarvel {
namespace {

// The "&" in text marks the mnemonic letter, and setBuddy makes that key move the focus to buddy
// instead of to the label.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// A mask of the dialog ("*.*", "*.txt", "*.exe;*.com") as name filters of this system, where
// "*.*" also means names without a dot.
QStringList nameFilters(const QString& mask) {
    QStringList filters;
    for (const QString& part : mask.split(';', Qt::SkipEmptyParts)) {
        const QString filter = part.trimmed();
        filters << (filter == "*.*" ? QStringLiteral("*") : filter);
    }
    // A mask of only separators or blanks, such as ";;", gives no part, so every file is listed.
    if (filters.isEmpty()) filters << "*";
    return filters;
}

}  // namespace

TFileDialog1::TFileDialog1(QWidget* parent) : QDialog(parent) {
    setObjectName("TFileDialog1");
    setWindowTitle("Select Files");

    Edit1 = new QLineEdit("*.*", this);
    Edit1->setObjectName("Edit1");
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setAccessibleName("Files");
    FileListBox1->setAccessibleDescription("The files of the directory that match the mask");
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilterComboBox1 = new QComboBox(this);
    FilterComboBox1->setObjectName("FilterComboBox1");
    FilterComboBox1->addItem("All files (*.*)", "*.*");
    FilterComboBox1->addItem("Text files (*.txt)", "*.txt");
    FilterComboBox1->addItem("Sarvel files (*.qex)", "*.qex");
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    DirectoryListBox1->setAccessibleName("Directories");
    DirLabel = new QLabel(this);
    DirLabel->setObjectName("DirLabel");
    DirLabel->setWordWrap(true);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("All", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton("Cancel", this);
    BitBtn3->setObjectName("BitBtn3");
    // Without auto-default, a focused button would become the default and take Enter; the focus
    // watch below decides which button is the default.
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) button->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->addWidget(caption("File &Name:", Edit1, this), 0, 0);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(FileListBox1, 2, 0);
    grid->addWidget(caption("List Files of &Type:", FilterComboBox1, this), 3, 0);
    grid->addWidget(FilterComboBox1, 4, 0);
    grid->addWidget(caption("&Directories:", DirectoryListBox1, this), 0, 1);
    grid->addWidget(DirLabel, 1, 1);
    grid->addWidget(DirectoryListBox1, 2, 1);
    grid->addWidget(caption("Dri&ves:", DriveComboBox1, this), 3, 1);
    grid->addWidget(DriveComboBox1, 4, 1);
    // Long file names need the room more than the folder names do.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(2, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(680, 440);

    connect(BitBtn1, &QPushButton::clicked, this, &TFileDialog1::okPressed);
    connect(BitBtn2, &QPushButton::clicked, this, &TFileDialog1::allPressed);
    // This goes to the overridden reject, so Cancel also empties the name field.
    connect(BitBtn3, &QPushButton::clicked, this, &TFileDialog1::reject);
    // A single click shows one name; a multiple selection is put into the name field later, on the
    // release, by selectionSettled.
    connect(FileListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Edit1->setText(item->text()); });
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Edit1->setText(item->text());
        okPressed();
    });
    connect(FilterComboBox1, &QComboBox::activated, this,
            [this](int index) { setMask(FilterComboBox1->itemData(index).toString()); });
    // The ".." entry resolves to a path such as "/home/u/docs/..", which changeDirectory cleans to
    // "/home/u".
    connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        changeDirectory(QDir(directory_).absoluteFilePath(item->text()));
    });
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { changeDirectory(DriveComboBox1->itemText(index)); });
    // OK is the default button only while the name field or the file list has the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        BitBtn1->setDefault(now == Edit1 || now == FileListBox1);
    });
    // Mouse events arrive at the viewport and key events at the list itself, so both need the
    // filter.
    FileListBox1->viewport()->installEventFilter(this);
    FileListBox1->installEventFilter(this);
    Edit1->installEventFilter(this);

    directory_ = QDir::currentPath();
    // The drive box must be filled before ShowFolder runs, because ShowFolder can only select a
    // mount that is already in it.
    fillDrives();
}

// Focus moves while the widgets below go; the button may be gone by then.
TFileDialog1::~TFileDialog1() {
    disconnect(focusWatch_);
}

void TFileDialog1::setDirectory(const QString& directory) {
    // A folder that does not exist leaves directory_ unchanged, but both lists are still read
    // again for the old one.
    if (QDir(directory).exists()) directory_ = QDir::cleanPath(QDir(directory).absolutePath());
    readDirectories();
    readFiles();
}

QString TFileDialog1::fileName() const {
    return Edit1->text();
}

QStringList TFileDialog1::selectedNames() const {
    QStringList names;
    // Going by index gives list order; selectedItems would return the items in the order they were
    // selected.
    for (int i = 0; i < FileListBox1->count(); ++i) {
        if (FileListBox1->item(i)->isSelected()) names << FileListBox1->item(i)->text();
    }
    return names;
}

void TFileDialog1::setMask(const QString& mask) {
    // A mask names files of the folder shown, never a path.
    mask_ = mask.mid(mask.lastIndexOf('/') + 1);
    readFiles();
}

void TFileDialog1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With the focus in the name field, the focus watch makes OK the default button.
    Edit1->setFocus();
    // Empty then "*.*": forces the list to be read again.
    setMask(QString());
    setMask("*.*");
    readDirectories();
}

namespace {

bool hasWildcard(const QString& text) {
    return text.contains('*') || text.contains('?');
}

}  // namespace

void TFileDialog1::okPressed() {
    const QString text = Edit1->text();
    if (text.isEmpty()) {
        // An empty field resets the list to all files and leaves the dialog open.
        setMask("*.*");
        return;
    }
    // A typed path ("../name", "work/*.txt", "/home/u/docs") is taken apart: its folder is
    // resolved against the one shown, a wildcard in its last part becomes the mask there, and
    // a name comes back cleaned of "." and "..", so the caller never sees a path in it.
    const qsizetype slash = text.lastIndexOf('/');
    QString folder = slash < 0 ? QString() : text.left(slash + 1);
    QString leaf = slash < 0 ? text : text.mid(slash + 1);
    // For "a/..", the leaf ".." moves into the folder as "a/..", so it is resolved as a directory
    // and never returned as a name.
    if (leaf == "." || leaf == "..") {
        folder += leaf;
        leaf.clear();
    }
    // Only a leading "~" or "~/" is expanded. Example: "~/x/" becomes the home path followed by
    // "/x/".
    if (folder.startsWith("~/") || folder == "~") folder.replace(0, 1, QDir::homePath());
    const QString target = QDir::cleanPath(
        QDir(directory_).absoluteFilePath(folder.isEmpty() ? QStringLiteral(".") : folder));
    if (hasWildcard(leaf)) {
        if (!folder.isEmpty() && !changeDirectory(target)) return;
        Edit1->setText(leaf);
        setMask(leaf);
        return;
    }
    // With an empty leaf, the target folder itself is tested.
    const QFileInfo named(QDir(target).absoluteFilePath(leaf.isEmpty() ? "." : leaf));
    if (named.isDir()) {
        // A folder: go there and show the mask in effect.
        if (changeDirectory(named.absoluteFilePath())) Edit1->setText(mask_);
        return;
    }
    if (!folder.isEmpty()) {
        if (!changeDirectory(target)) return;
        // The caller then finds the file by joining directory() and the bare name left in the
        // field.
        Edit1->setText(leaf);
    }
    accept();
}

void TFileDialog1::allPressed() {
    const int n = FileListBox1->count();
    // Turning off updates avoids a repaint for each item the loop selects.
    FileListBox1->setUpdatesEnabled(false);
    for (int i = n - 1; i >= 0; --i) FileListBox1->item(i)->setSelected(true);
    FileListBox1->setUpdatesEnabled(true);
    // The caller treats text containing " files selected" as "use the selection". With an empty
    // list this reads "0 of 0 files selected".
    Edit1->setText(QString("%1 of %1 files selected").arg(n));
}

void TFileDialog1::selectionSettled() {
    const int selected = static_cast<int>(FileListBox1->selectedItems().size());
    if (selected == 1) {
        QListWidgetItem* item = FileListBox1->currentItem();
        // A Ctrl-click can deselect the current item. The one remaining selected item is then
        // shown instead.
        if (item == nullptr || !item->isSelected()) item = FileListBox1->selectedItems().first();
        Edit1->setText(item->text());
    } else if (selected > 1) {
        Edit1->setText(QString("%1 of %2 files selected").arg(selected).arg(FileListBox1->count()));
    }
}

void TFileDialog1::reject() {
    Edit1->clear();
    QDialog::reject();
}

bool TFileDialog1::eventFilter(QObject* watched, QEvent* event) {
    const bool inList = watched == FileListBox1 || watched == FileListBox1->viewport();
    // Enter in the name field or the file list presses OK.
    if ((watched == Edit1 || watched == FileListBox1) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            okPressed();
            // Consuming Enter stops QDialog from also pressing its default button, so OK runs only
            // once.
            return true;
        }
    }
    if (inList &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)) {
        // The release is not consumed, so the list still handles it. The selection was already
        // changed on the press, so it is settled by now.
        selectionSettled();
    } else if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Edit1->selectAll();
        // Consuming the double-click makes it select the whole field instead of a single word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFileDialog1::readFiles() {
    FileListBox1->clear();
    if (mask_.isEmpty()) return;
    QDir dir(directory_);
    dir.setNameFilters(nameFilters(mask_));
    // Directories are left out. Hidden and system files are listed, so they can be chosen too.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    for (const QString& name : dir.entryList()) {
        auto* item = new QListWidgetItem(name, FileListBox1);
        item->setToolTip(name);  // a name wider than the list is still readable whole
    }
}

void TFileDialog1::readDirectories() {
    ShowFolder(directory_, DirectoryListBox1, DirLabel, DriveComboBox1);
}

void TFileDialog1::fillDrives() {
    FillDriveBox(DriveComboBox1);
}

bool TFileDialog1::changeDirectory(const QString& directory) {
    const QDir dir(directory);
    if (!dir.exists() || !dir.isReadable()) {
        QApplication::beep();
        return false;
    }
    // The path is stored absolute and cleaned, so ".." and "." parts never build up in directory_.
    directory_ = QDir::cleanPath(dir.absolutePath());
    readDirectories();
    readFiles();
    return true;
}

}  // namespace sarvel
