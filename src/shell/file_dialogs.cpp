/*
 * Implements the file and printer dialogs with the system's Qt dialogs. Each call opens a modal
 * dialog and returns its answer.
 */
#include "shell/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace sarvel {

QString SystemFileDialogs::openFileName(QWidget* parent, const QString& title,
                                        const QString& directory, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, directory, filter);
}

QString SystemFileDialogs::saveFileName(QWidget* parent, const QString& title,
                                        const QString& directory, const QString& fileName,
                                        const QString& filter) {
    // The folder and the suggested name are joined into one starting path. For example, "/home/u"
    // with "a.txt" gives "/home/u/a.txt".
    return QFileDialog::getSaveFileName(parent, title, QDir(directory).filePath(fileName), filter);
}

bool SystemFileDialogs::printerSetup(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Printer Setup");
    // Only an accepted dialog counts; the printer object may already hold the user's changes
    // either way.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace sarvel
