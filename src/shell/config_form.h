#pragma once
// TConfigForm, "Sarvel Configuration": the general options, the default public key, the hot
// key and the e-mail program. The controls are filled from the options record when the
// dialog opens and stored back when it closes; there is no Cancel.

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace sarvel {

class FileDialogs;
class KeySelector;
class TrusteeEditor;
struct Options;
struct ShellDirectories;

class TConfigForm : public QDialog {
    Q_OBJECT
  public:
    TConfigForm(Options& options, ShellDirectories& dirs, FileDialogs& dialogs,
                QWidget* parent = nullptr);

    void setKeySelector(KeySelector* selector) { keySelector_ = selector; }
    void setTrusteeEditor(TrusteeEditor* editor) { trusteeEditor_ = editor; }
    void setHelp(std::function<void(const QString&)> help) { help_ = std::move(help); }

    void fillFromOptions();
    void storeToOptions();

    void SelectClick();
    void ClearClick();
    void BrowseClick();
    void TrusteesClick();

    QCheckBox* StartDir = nullptr;
    QCheckBox* SaveExit = nullptr;
    QSpinBox* ClipboardClear = nullptr;  // seconds decrypted text stays on the clipboard
    QLabel* KRPanel = nullptr;
    QLabel* KIDPanel = nullptr;
    QPushButton* SelectBtn = nullptr;
    QPushButton* ClearBtn = nullptr;
    QCheckBox* HKCtrl = nullptr;
    QCheckBox* HKAlt = nullptr;
    QCheckBox* HKShift = nullptr;
    QComboBox* HotKey = nullptr;
    QLineEdit* EMail = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* TrusteesBtn = nullptr;
    QPushButton* OKBtn = nullptr;

  public slots:
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Options& options_;
    ShellDirectories& dirs_;
    FileDialogs& dialogs_;
    KeySelector* keySelector_ = nullptr;
    TrusteeEditor* trusteeEditor_ = nullptr;
    std::function<void(const QString&)> help_;
};

}  // namespace sarvel
