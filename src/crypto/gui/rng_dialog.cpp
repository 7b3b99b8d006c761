#include "crypto/gui/rng_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "crypto/gui/readable_colour.h"

namespace sarvel {

TRNG::TRNG(QWidget* parent) : QDialog(parent) {
    setObjectName("TRNG");
    setWindowTitle("Seed random number generator");
    // No close box: the only way out is OK after the twentieth key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Headline = new QLabel("Randomly press some keys", this);
    Headline->setObjectName("Headline");
    Headline->setAlignment(Qt::AlignCenter);
    QFont headlineFont = Headline->font();
    headlineFont.setBold(true);
    Headline->setFont(headlineFont);

    CountPanel = new QLabel(this);
    CountPanel->setObjectName("CountPanel");
    CountPanel->setAlignment(Qt::AlignCenter);
    CountPanel->setFrameShape(QFrame::StyledPanel);
    CountPanel->setMinimumSize(160, 56);
    QFont countFont = CountPanel->font();
    countFont.setPointSize(countFont.pointSize() * 2);
    countFont.setBold(true);
    CountPanel->setFont(countFont);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setAutoDefault(false);
    // Keys must reach the dialog, not a button.
    OKBtn->setFocusPolicy(Qt::NoFocus);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(Headline);
    layout->addWidget(CountPanel, 0, Qt::AlignHCenter);
    layout->addWidget(OKBtn, 0, Qt::AlignHCenter);
    setFocusPolicy(Qt::StrongFocus);

    // The activity counter runs while the dialog waits for keys, so what it holds at a key
    // press measures the time since the one before.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1);
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, [this] { ++activity_; });
}

void TRNG::begin(std::array<uint8_t, 20>& pool) {
    pool_ = &pool;
    count_ = 0;
    activity_ = 0;
    lastKey_ = 0;
    OKBtn->setEnabled(false);
    OKBtn->setFocusPolicy(Qt::NoFocus);
    showCount();
    ticker_->start();
}

void TRNG::CollectEntropy(std::array<uint8_t, 20>& pool) {
    begin(pool);
    // The pool is often first needed while a progress window has the main window disabled;
    // as a window of its own the dialog can still take the keys.
    setEnabled(true);
    setFocus();
    exec();
    ticker_->stop();
    pool_ = nullptr;
}

bool TRNG::keyPressed(int code) {
    if (pool_ == nullptr || complete() || code == 0 || code == lastKey_) return false;
    ++count_;
    (*pool_)[static_cast<size_t>(count_ - 1)] ^= static_cast<uint8_t>(activity_ ^ (code & 0xFF));
    lastKey_ = code;
    showCount();
    if (complete()) {
        ticker_->stop();
        OKBtn->setEnabled(true);
        OKBtn->setFocusPolicy(Qt::StrongFocus);
        OKBtn->setDefault(true);
        OKBtn->setFocus();
    }
    return true;
}

void TRNG::showCount() {
    if (complete()) {
        CountPanel->setText("Stop!");
        SetReadableTextColour(CountPanel, QColor(128, 0, 0));
    } else {
        CountPanel->setText(QString::number(kKeys - count_));
        SetReadableTextColour(CountPanel, QColor(0, 0, 128));
    }
}

void TRNG::keyPressEvent(QKeyEvent* event) {
    if (complete()) {
        // After the twentieth key Enter or Space presses OK.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            accept();
        }
        return;
    }
    if (!event->isAutoRepeat()) keyPressed(event->key());
    event->accept();
}

void TRNG::reject() {
    if (complete()) accept();
}

void TRNG::closeEvent(QCloseEvent* event) {
    if (complete()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace sarvel
