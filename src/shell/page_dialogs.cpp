/*
 * Shows the Encrypt page's file picker and encryption dialog modally through the widget classes
 * and turns what they hold on close into plain values for the page.
 */
#include "shell/page_dialogs.h"

#include "wipe/gui/file_picker.h"

namespace sarvel {

PickedFiles SystemPageDialogs::pickFiles(QWidget* parent, const QString& title,
                                         const QString& directory) {
    TFileDialog1 picker(parent);
    picker.setWindowTitle(title);
    picker.setDirectory(directory);
    const bool ok = picker.exec() == QDialog::Accepted;
    PickedFiles picked;
    // The directory is taken whether or not the dialog was accepted, so the page can remember
    // where the user browsed even on Cancel.
    picked.directory = picker.directory();
    if (ok) {
        picked.nameField = picker.fileName();
        picked.selected = picker.selectedNames();
    }
    return picked;
}

bool SystemPageDialogs::encryptOptions(QWidget* parent, const QString& heading,
                                       EncryptChoices& choices) {
    TEncryptForm form(parent);
    form.setHeading(heading);
    form.setChoices(choices);
    const bool ok = form.exec() == QDialog::Accepted;
    // Copied back on Cancel too, so the caller must look at the result before trusting choices.
    choices = form.choices();
    return ok;
}

}  // namespace sarvel
