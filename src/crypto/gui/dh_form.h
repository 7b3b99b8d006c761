#pragma once
// TDHForm: the progress window of a modular exponentiation (caption, one line, one meter
// and Cancel).

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sarvel {

class TDHForm : public QDialog {
    Q_OBJECT
  public:
    explicit TDHForm(QWidget* parent = nullptr);

    void update(const QString& caption, const QString& line, int percent);
    bool cancelled() const { return cancelled_; }
    void start();  // clears the cancel flag

    QLabel* DHLabel = nullptr;
    QProgressBar* DHMeter = nullptr;
    QPushButton* CancelBtn = nullptr;

  public slots:
    void reject() override;

  private:
    bool cancelled_ = false;
};

}  // namespace sarvel
