/*
 * Builds the trustee dialog and keeps its threshold spin box and password check box in step with a
 * TrusteeSettings the caller owns. Every show reloads the controls from the settings, so values
 * left behind by Cancel never reach the next opening. OK writes both values into the settings and
 * then calls the save callback. A false result puts the old settings back, reloads the controls
 * and closes the dialog as rejected.
 */
#include "keys/gui/trustee_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace sarvel {

TTrusteeForm::TTrusteeForm(TrusteeSettings& settings, Save save, QWidget* parent)
    : QDialog(parent), settings_(settings), save_(std::move(save)) {
    setObjectName("TTrusteeForm");
    setWindowTitle("Trustee Configuration");
    auto* explanation = new QLabel(
        QStringList{"Place up to 10 trustee public keys in a key ring called ",
                    "TRUSTEE.PPK and save it in the same directory with ",
                    "the Sarvel program files. Set Threshold to the number ",
                    "of trustees required to recover a message/file.  Use",
                    "0 to disable.  Trustee function only works with public", "key encryption."}
            .join('\n'),
        this);
    explanation->setObjectName("Explanation");
    Location = new QLabel(this);
    Location->setObjectName("Location");
    Location->setWordWrap(true);
    Location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until setLocation gives it text, so the layout shows no empty line.
    Location->hide();

    Threshold = new QSpinBox(this);
    Threshold->setObjectName("Threshold");
    // 0-10 matches the ten trustee keys the explanation allows; 0 means trustees are off.
    Threshold->setRange(0, 10);
    DisablePW = new QCheckBox("&Disable password encryption", this);
    DisablePW->setObjectName("DisablePW");
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow("&Threshold", Threshold);
    form->addRow(QString(), DisablePW);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(Location);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TTrusteeForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TTrusteeForm::setLocation(const QString& text) {
    Location->setText(text);
    Location->setVisible(!text.isEmpty());
}

void TTrusteeForm::showEvent(QShowEvent* event) {
    // Loading before the base class handles the event means the window appears already holding the
    // current settings.
    load();
    QDialog::showEvent(event);
}

void TTrusteeForm::load() {
    Threshold->setValue(settings_.threshold);
    DisablePW->setChecked(settings_.passwordEncryptionDisabled);
}

void TTrusteeForm::OKBtnClick() {
    // The copy lets a failed save restore both fields at once, not only the one that changed.
    const TrusteeSettings before = settings_;
    settings_.threshold = Threshold->value();
    settings_.passwordEncryptionDisabled = DisablePW->isChecked();
    // With no save callback, the new values are kept and the dialog is accepted.
    if (save_ && !save_(settings_)) {
        settings_ = before;
        load();
        reject();
        return;
    }
    accept();
}

}  // namespace sarvel
