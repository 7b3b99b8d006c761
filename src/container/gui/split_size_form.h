#pragma once
// TSplitSize, "ASCII QEX File": how many pieces an ASCII container is split into for mail
// delivery, with the size of each piece following the choice.

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QSpinBox;

namespace sarvel {

class TSplitSize : public QDialog {
    Q_OBJECT
  public:
    explicit TSplitSize(QWidget* parent = nullptr);

    // dataLines armour lines: "Number of files:" offers 2 .. min(99, dataLines), preset 2.
    void prepare(uint32_t dataLines);
    int pieces() const;

    QSpinBox* SplitEdit = nullptr;
    QLabel* BytesLabel = nullptr;  // "Bytes per file:" value
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  private:
    void showBytes();

    uint32_t dataLines_ = 0;
};

}  // namespace sarvel
