/*
 * Builds the progress dialog: a bold caption, a framed file-name panel, two 0–100 meters with
 * percentage labels, and a Cancel button. The window flags keep only a title bar, with no close
 * button. update clamps both values and shows them on the bars and labels. Cancellation is a flag
 * that reject raises and start clears; callers poll it through cancelled between updates.
 */
#include "container/gui/gauge.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sarvel {
namespace {

QProgressBar* meter(QWidget* parent, const char* name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // With a 0–100 range, the values given to update are percentages.
    bar->setRange(0, 100);
    // The bar's own text is hidden; the label beside it shows the percentage.
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    return bar;
}

QLabel* percent(QWidget* parent, const char* name) {
    auto* label = new QLabel("0%", parent);
    label->setObjectName(name);
    label->setMinimumWidth(40);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

Tgauge::Tgauge(QWidget* parent) : QDialog(parent) {
    setObjectName("Tgauge");
    setWindowTitle("Sarvel");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName("CaptionLabel");
    QFont bold = CaptionLabel->font();
    bold.setBold(true);
    CaptionLabel->setFont(bold);
    FilePanel = new QLabel(this);
    FilePanel->setObjectName("FilePanel");
    FilePanel->setFrameShape(QFrame::StyledPanel);
    FilePanel->setMinimumHeight(28);
    // Plain text, so a file name containing markup characters is shown exactly as it is.
    FilePanel->setTextFormat(Qt::PlainText);
    CurrentMeter = meter(this, "CurrentMeter");
    AllMeter = meter(this, "AllMeter");
    CurrentPercent = percent(this, "CurrentPercent");
    AllPercent = percent(this, "AllPercent");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // Cancel goes through the overridden reject, so the flag is raised before the dialog closes;
    // Escape reaches the same slot.
    connect(CancelBtn, &QPushButton::clicked, this, &Tgauge::reject);

    auto* meters = new QGridLayout;
    meters->addWidget(new QLabel("Current file", this), 0, 0);
    meters->addWidget(CurrentMeter, 0, 1);
    meters->addWidget(CurrentPercent, 0, 2);
    meters->addWidget(new QLabel("All files", this), 1, 0);
    meters->addWidget(AllMeter, 1, 1);
    meters->addWidget(AllPercent, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(CaptionLabel);
    layout->addWidget(FilePanel);
    layout->addLayout(meters);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
}

void Tgauge::start() {
    cancelled_ = false;
}

void Tgauge::update(const QString& caption, const QString& fileName, int current, int overall) {
    // Out-of-range values are clamped, e.g. 130 shows as 100% and -5 as 0%, so each bar and its
    // label agree.
    current = qBound(0, current, 100);
    overall = qBound(0, overall, 100);
    CaptionLabel->setText(caption);
    FilePanel->setText(fileName);
    CurrentMeter->setValue(current);
    AllMeter->setValue(overall);
    CurrentPercent->setText(QString::number(current) + "%");
    AllPercent->setText(QString::number(overall) + "%");
}

void Tgauge::reject() {
    // Set before the base call, so the flag is already up when anything reacting to the close
    // runs.
    cancelled_ = true;
    QDialog::reject();
}

}  // namespace sarvel
