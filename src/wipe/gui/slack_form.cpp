#include "wipe/gui/slack_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sarvel {

Tslack::Tslack(QWidget* parent) : QDialog(parent) {
    setObjectName("Tslack");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumSize(380, 40);
    Panel1->setStyleSheet("color: navy; font-weight: bold;");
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
}

void Tslack::update(const QString& caption, const QString& fileName) {
    setWindowTitle(caption);
    Panel1->setText(fileName);
}

void Tslack::reject() {
    cancelled_ = true;
}

}  // namespace sarvel
