#pragma once
// The file and printer dialogs the shell opens, behind a small interface so that tests can
// answer them without a modal loop.

#include <QString>

class QPrinter;
class QWidget;

namespace sarvel {

// The filter of the editor's open and save dialogs.
inline const char* const kEditorFilter = "All files (*);;Text files (*.txt);;Sarvel files (*.qex)";

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Each returns the chosen path, or an empty string when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& fileName, const QString& filter) = 0;
    // The printer set-up dialog; false when cancelled.
    virtual bool printerSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The system's own dialogs.
class SystemFileDialogs : public FileDialogs {
  public:
    QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& fileName, const QString& filter) override;
    bool printerSetup(QWidget* parent, QPrinter& printer) override;
};

}  // namespace sarvel
