#pragma once
// Tslack: the window of a slack or free-space wipe, one panel with the current file name and
// Cancel. Showing it clears its cancel flag; Cancel sets it and does nothing else.

#include <QDialog>

class QLabel;
class QPushButton;

namespace sarvel {

class Tslack : public QDialog {
    Q_OBJECT
  public:
    explicit Tslack(QWidget* parent = nullptr);

    void start();  // clears the cancel flag
    void update(const QString& caption, const QString& fileName);
    bool cancelled() const { return cancelled_; }

    QLabel* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

  public slots:
    void reject() override;

  private:
    bool cancelled_ = false;
};

}  // namespace sarvel
