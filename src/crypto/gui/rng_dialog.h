#pragma once
// TRNG, "Seed random number generator": the user presses 20 different keys in a row and the
// time between them, measured by a counter that runs while the dialog waits, is mixed into
// the entropy pool together with the key codes.

#include <QDialog>
#include <array>
#include <cstdint>

#include "crypto/random.h"

class QLabel;
class QPushButton;
class QTimer;

namespace sarvel {

class TRNG : public QDialog, public EntropyCollector {
    Q_OBJECT
  public:
    static constexpr int kKeys = 20;

    explicit TRNG(QWidget* parent = nullptr);

    // Shows the dialog modally until 20 keys have been accepted and OK is pressed.
    void CollectEntropy(std::array<uint8_t, 20>& pool) override;

    // The steps of a collection, also used by tests without a modal loop.
    void begin(std::array<uint8_t, 20>& pool);
    // A key press with its key code; returns true when it was accepted.
    bool keyPressed(int code);
    int acceptedKeys() const { return count_; }
    bool complete() const { return count_ >= kKeys; }
    uint8_t activity() const { return activity_; }

    QLabel* Headline = nullptr;
    QLabel* CountPanel = nullptr;
    QPushButton* OKBtn = nullptr;

  public slots:
    void reject() override;  // no cancel: the dialog closes only through OK

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void showCount();

    std::array<uint8_t, 20>* pool_ = nullptr;
    QTimer* ticker_ = nullptr;
    int count_ = 0;
    uint8_t activity_ = 0;
    int lastKey_ = 0;
};

}  // namespace sarvel
