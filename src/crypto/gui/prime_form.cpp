/*
 * Shows a grid in a group box: a header row Failed, Passed, Status, then one row for q and one for
 * p, each filled from a PrimeRow. start clears the cancel flag and shows q as Working beside a
 * default p row. update rewrites every cell and the p caption on each call. Cancel, Escape and any
 * other reject set the flag that cancelled() reports.
 */
#include "crypto/gui/prime_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/interaction.h"

namespace sarvel {
namespace {

// Each count or status cell is a framed, centred label at least 72 pixels wide, carrying the given
// object name.
QLabel* field(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(72);
    return label;
}

}  // namespace

TPrimeNG::TPrimeNG(QWidget* parent) : QDialog(parent) {
    setObjectName("TPrimeNG");
    setWindowTitle("Prime Number Generator");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    RabinMillerGB = new QGroupBox("Rabin-Miller Primality Test", this);
    RabinMillerGB->setObjectName("RabinMillerGB");
    auto* grid = new QGridLayout(RabinMillerGB);
    // Column 0 of the header row stays empty, above the row captions.
    grid->addWidget(new QLabel("Failed", RabinMillerGB), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel("Passed", RabinMillerGB), 0, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel("Status", RabinMillerGB), 0, 3, Qt::AlignCenter);
    QLabelCaption = new QLabel("160-bit q", RabinMillerGB);
    // Empty until update names it from primeBits; e.g. 1024 gives "1024-bit p".
    PLabelCaption = new QLabel(RabinMillerGB);
    QFailed = field(RabinMillerGB, "QFailed");
    QPassed = field(RabinMillerGB, "QPassed");
    QStatus = field(RabinMillerGB, "QStatus");
    PFailed = field(RabinMillerGB, "PFailed");
    PPassed = field(RabinMillerGB, "PPassed");
    PStatus = field(RabinMillerGB, "PStatus");
    grid->addWidget(QLabelCaption, 1, 0);
    grid->addWidget(QFailed, 1, 1);
    grid->addWidget(QPassed, 1, 2);
    grid->addWidget(QStatus, 1, 3);
    grid->addWidget(PLabelCaption, 2, 0);
    grid->addWidget(PFailed, 2, 1);
    grid->addWidget(PPassed, 2, 2);
    grid->addWidget(PStatus, 2, 3);

    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &TPrimeNG::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(RabinMillerGB);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
}

void TPrimeNG::start(int primeBits) {
    cancelled_ = false;
    PrimeRow q;
    q.status = "Working";
    update(primeBits, q, PrimeRow{});
}

void TPrimeNG::update(int primeBits, const PrimeRow& q, const PrimeRow& p) {
    PLabelCaption->setText(QString::number(primeBits) + "-bit p");
    QFailed->setText(QString::number(q.failed));
    QPassed->setText(QString::number(q.passed));
    QStatus->setText(QString::fromStdString(q.status));
    PFailed->setText(QString::number(p.failed));
    PPassed->setText(QString::number(p.passed));
    PStatus->setText(QString::fromStdString(p.status));
}

void TPrimeNG::reject() {
    // The flag is set before QDialog::reject closes the window, so a search that polls cancelled()
    // afterwards sees it.
    cancelled_ = true;
    QDialog::reject();
}

}  // namespace sarvel
