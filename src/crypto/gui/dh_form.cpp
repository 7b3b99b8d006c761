/*
 * Builds a progress dialog with no close box, holding a label, a 0..100 meter and Cancel. A caller
 * calls start to clear the cancel flag, then calls update with caption, line and percent as work
 * runs, and polls cancelled. Cancel, Escape and any other reject set that flag before the dialog
 * closes.
 */
#include "crypto/gui/dh_form.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sarvel {

TDHForm::TDHForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TDHForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    DHLabel = new QLabel(this);
    DHLabel->setObjectName("DHLabel");
    DHLabel->setAlignment(Qt::AlignCenter);
    DHMeter = new QProgressBar(this);
    DHMeter->setObjectName("DHMeter");
    DHMeter->setRange(0, 100);
    DHMeter->setMinimumWidth(320);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &TDHForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(DHLabel);
    layout->addWidget(DHMeter);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
}

void TDHForm::start() {
    cancelled_ = false;
}

void TDHForm::update(const QString& caption, const QString& line, int percent) {
    setWindowTitle(caption);
    DHLabel->setText(line);
    // qBound keeps the meter in range: 150 shows as 100 and -5 as 0.
    DHMeter->setValue(qBound(0, percent, 100));
}

void TDHForm::reject() {
    cancelled_ = true;
    QDialog::reject();
}

}  // namespace sarvel
