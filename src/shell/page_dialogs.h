#pragma once
// The dialogs of the Encrypt page that are more than a file dialog: the multi-file picker
// and the encryption dialog. Behind an interface so that tests answer them without a modal
// loop.

#include <QString>
#include <QStringList>

#include "container/gui/encrypt_form.h"

class QWidget;

namespace sarvel {

// What the multi-file picker leaves behind when it closes.
struct PickedFiles {
    QString directory;  // the directory current when it closed
    QString nameField;  // " files selected" summary, one typed name, or empty (cancelled)
    QStringList selected;
};

class PageDialogs {
  public:
    virtual ~PageDialogs() = default;
    virtual PickedFiles pickFiles(QWidget* parent, const QString& title,
                                  const QString& directory) = 0;
    // Shows the encryption dialog with the heading and choices; true on OK. choices holds
    // what the dialog showed when it closed, OK or Cancel.
    virtual bool encryptOptions(QWidget* parent, const QString& heading,
                                EncryptChoices& choices) = 0;
};

// TFileDialog1 and TEncryptForm.
class SystemPageDialogs : public PageDialogs {
  public:
    PickedFiles pickFiles(QWidget* parent, const QString& title, const QString& directory) override;
    bool encryptOptions(QWidget* parent, const QString& heading, EncryptChoices& choices) override;
};

}  // namespace sarvel
