#pragma once
// TPrimeNG, "Prime Number Generator": the Failed and Passed counts of the Rabin-Miller test
// for q and for p while a prime search runs, with Cancel.

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace sarvel {

struct PrimeRow;

class TPrimeNG : public QDialog {
    Q_OBJECT
  public:
    explicit TPrimeNG(QWidget* parent = nullptr);

    // On show: counts "0", q "Working", p empty.
    void start(int primeBits);
    void update(int primeBits, const PrimeRow& q, const PrimeRow& p);
    bool cancelled() const { return cancelled_; }

    QGroupBox* RabinMillerGB = nullptr;
    QLabel* QLabelCaption = nullptr;
    QLabel* PLabelCaption = nullptr;
    QLabel* QFailed = nullptr;
    QLabel* QPassed = nullptr;
    QLabel* QStatus = nullptr;
    QLabel* PFailed = nullptr;
    QLabel* PPassed = nullptr;
    QLabel* PStatus = nullptr;
    QPushButton* CancelBtn = nullptr;

  public slots:
    void reject() override;

  private:
    bool cancelled_ = false;
};

}  // namespace sarvel
