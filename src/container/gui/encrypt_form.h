#pragma once
// TEncryptForm, "Sarvel Encryption": the choices of one encryption run. The page fills it
// from the options record and stores the choices back when it closes.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace sarvel {

struct EncryptChoices {
    int encryptWith = 0;  // 0 password, 1 public keys
    int algorithm = 0;    // algorithm identifier 0-3
    bool compress = false;
    bool headers = false;
    bool sign = false;
    bool wipe = false;
    // False when "Wipe Plaintext" is forced on: the ciphertext replaces the plaintext.
    bool wipeEnabled = true;
};

class TEncryptForm : public QDialog {
    Q_OBJECT
  public:
    explicit TEncryptForm(QWidget* parent = nullptr);

    void setHeading(const QString& heading);
    void setChoices(const EncryptChoices& choices);
    EncryptChoices choices() const;

    QLabel* HeadingLabel = nullptr;
    QGroupBox* EncryptWithRG = nullptr;
    QGroupBox* AlgorithmRG = nullptr;
    QCheckBox* CompressCB = nullptr;
    QCheckBox* HeadersCB = nullptr;
    QCheckBox* SignCB = nullptr;
    QCheckBox* WipeCB = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    QButtonGroup* encryptWith_ = nullptr;
    QButtonGroup* algorithm_ = nullptr;
};

}  // namespace sarvel
