/*
 * Lets the user choose how many files an armoured container is split into and shows the bytes per
 * file for the current choice. prepare must run before exec. It stores the line count, sets the
 * spin box range to 2..max(2, MaxSplitPieces) and presets 2. Every later value change recomputes
 * the label through showBytes.
 */
#include "container/gui/split_size_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "container/split_file.h"

namespace sarvel {

TSplitSize::TSplitSize(QWidget* parent) : QDialog(parent) {
    setObjectName("TSplitSize");
    setWindowTitle("ASCII QEX File");
    auto* group = new QGroupBox("Split Option", this);
    group->setObjectName("SplitGB");
    SplitEdit = new QSpinBox(group);
    SplitEdit->setObjectName("SplitEdit");
    BytesLabel = new QLabel(group);
    BytesLabel->setObjectName("BytesLabel");
    auto* rows = new QFormLayout(group);
    rows->addRow("Number of files:", SplitEdit);
    rows->addRow("Bytes per file:", BytesLabel);
    // The bytes label follows every change of the spin box.
    connect(SplitEdit, &QSpinBox::valueChanged, this, &TSplitSize::showBytes);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TSplitSize::prepare(uint32_t dataLines) {
    dataLines_ = dataLines;
    // With qMax, the range stays valid when MaxSplitPieces returns less than 2; then 2 is the only
    // choice.
    SplitEdit->setRange(2, qMax(2, MaxSplitPieces(dataLines)));
    // If the value was already 2, setValue emits no valueChanged, so the call below refreshes the
    // label for the new line count.
    SplitEdit->setValue(2);
    showBytes();
}

int TSplitSize::pieces() const {
    return SplitEdit->value();
}

void TSplitSize::showBytes() {
    // Uses the line count stored by prepare; before prepare, that count is 0.
    BytesLabel->setText(QString::number(SplitBytesPerFile(dataLines_, SplitEdit->value())));
}

}  // namespace sarvel
