#include "wipe/gui/slack_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "crypto/gui/readable_colour.h"

namespace sarvel {

Tslack::Tslack(QWidget* parent) : QDialog(parent) {
    setObjectName("Tslack");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumSize(380, 40);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    SetReadableTextColour(Panel1, QColor(0, 0, 128));
    BitBtn1 = new QPushButton("Cancel", this);
    BitBtn1->setObjectName("BitBtn1");
    // Cancel only raises the flag; the wipe notices it and closes the window itself.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { cancelled_ = true; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(Panel1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
}

void Tslack::start() {
    cancelled_ = false;
    // Navy text, as readable on a dark theme as on a light one.
    SetReadableTextColour(Panel1, QColor(0, 0, 128));
}

void Tslack::update(const QString& caption, const QString& fileName) {
    setWindowTitle(caption);
    Panel1->setText(fileName);
}

void Tslack::reject() {
    cancelled_ = true;
}

}  // namespace sarvel
