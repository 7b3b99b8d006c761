#pragma once
// Tgauge: the progress window of encryption, decryption, splitting, wiping and signature
// hashing: a caption line, the file-name panel, the "Current file" and "All files" meters
// with their percentages, and Cancel.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sarvel {

class Tgauge : public QDialog {
    Q_OBJECT
  public:
    explicit Tgauge(QWidget* parent = nullptr);

    void start();  // clears the cancel flag
    void update(const QString& caption, const QString& fileName, int current, int overall);
    bool cancelled() const { return cancelled_; }

    QLabel* CaptionLabel = nullptr;
    QLabel* FilePanel = nullptr;
    QProgressBar* CurrentMeter = nullptr;
    QProgressBar* AllMeter = nullptr;
    QLabel* CurrentPercent = nullptr;
    QLabel* AllPercent = nullptr;
    QPushButton* CancelBtn = nullptr;

  public slots:
    void reject() override;  // Cancel: raise the flag and close

  private:
    bool cancelled_ = false;
};

}  // namespace sarvel
