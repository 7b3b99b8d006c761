/*
 * Shows a fixed-size dialog with two radio groups, Action and Source. Each click writes the chosen
 * index straight into the options record. OK and Cancel only close the dialog, so a choice clicked
 * before Cancel stays in the options. Each time the dialog is shown, it checks the stored indexes
 * and then reads the checked ones back.
 */
#include "shell/hot_key_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/options.h"
#include "shell/widgets.h"

namespace sarvel {
namespace {

// Searches only the group box's direct children and returns the first QButtonGroup found, or null.
QButtonGroup* buttonsOf(QGroupBox* group) {
    return group->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

THotKeyForm::THotKeyForm(Options& options, QWidget* parent) : QDialog(parent), options_(options) {
    setObjectName("THotKeyForm");
    setWindowTitle("Remote Sarvel");
    Action = MakeRadioGroup(this, "Action", "Action", {"Encrypt", "Decrypt", "Sign", "Verify"}, 2);
    Source = MakeRadioGroup(this, "Source", "Data Source",
                            {"Selected text in window", "Text on clipboard"});
    OKBtn = MakeButton(this, "OKBtn", "OK");
    CancelBtn = MakeButton(this, "CancelBtn", "Cancel");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Written at click time rather than on OK, so Cancel does not undo a change.
    connect(buttonsOf(Action), &QButtonGroup::idClicked, this,
            [this](int index) { options_.hotKeyAction = index; });
    connect(buttonsOf(Source), &QButtonGroup::idClicked, this,
            [this](int index) { options_.hotKeySource = index; });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Action);
    layout->addWidget(Source);
    layout->addLayout(buttons);
    // Fixed to the laid-out content, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void THotKeyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done on every show rather than in the constructor, so the dialog reflects the options as
    // they are when it opens.
    SetCheckedIndex(Action, options_.hotKeyAction);
    SetCheckedIndex(Source, options_.hotKeySource);
    // A value from the profile that names no button reads as what the dialog shows.
    options_.hotKeyAction = CheckedIndex(Action);
    options_.hotKeySource = CheckedIndex(Source);
    // Keyboard focus starts on OK rather than on the first radio button.
    OKBtn->setFocus();
}

}  // namespace sarvel
