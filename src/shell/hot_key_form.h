#pragma once
// THotKeyForm, "Remote Sarvel": what the hot key does this time (Encrypt, Decrypt, Sign,
// Verify) and with what (the selected text of the other window or the clipboard text). Both
// choices go into the options record the moment they are clicked.

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace sarvel {

struct Options;

class THotKeyForm : public QDialog {
    Q_OBJECT
  public:
    enum ActionIndex { Encrypt, Decrypt, Sign, Verify };
    enum SourceIndex { SelectedText, ClipboardText };

    explicit THotKeyForm(Options& options, QWidget* parent = nullptr);

    QGroupBox* Action = nullptr;
    QGroupBox* Source = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Options& options_;
};

}  // namespace sarvel
