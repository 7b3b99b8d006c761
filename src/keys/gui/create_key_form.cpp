/*
 * Builds and runs the dialog that collects a new key's size, prime source, owner, password and
 * expiry. ask prepares the fields, runs the dialog modally and hands back the stored KeyRequest
 * only when Create passed every check. CreateBtnClick reads the form and either reports the first
 * problem and keeps the dialog open, or stores the request and accepts. The password fields are
 * scrubbed after each run and again when the request is taken, so their text does not outlive the
 * dialog.
 */
#include "keys/gui/create_key_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "container/gui/pw1_form.h"
#include "keys/key_form.h"
#include "keys/key_record.h"

namespace sarvel {
namespace {

QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title,
                      const QStringList& items) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    for (const QString& item : items) layout->addWidget(new QRadioButton(item, group));
    // The first item starts checked, so some choice is always set. items must not be empty, or
    // front() has no button.
    group->findChildren<QRadioButton*>().front()->setChecked(true);
    return group;
}

int checkedIndex(const QGroupBox* group) {
    // Buttons come back in the order radioGroup created them, so index i is item i.
    const auto buttons = group->findChildren<QRadioButton*>();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) return i;
    }
    // With nothing checked, the first item is assumed.
    return 0;
}

QLineEdit* textEdit(QWidget* parent, const char* name, int maxLength, bool secret) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(240);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

TCreateKey::TCreateKey(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("TCreateKey");
    setWindowTitle("Create a Public Key");

    RingLabel = new QLabel(this);
    RingLabel->setObjectName("RingLabel");
    // The item order fixes the bit counts: CreateBtnClick turns index 0, 1 and 2 into 512, 1024
    // and 1536.
    KeySizeRG = radioGroup(this, "KeySizeRG", "Key Size", {"512-bit", "1024-bit", "1536-bit"});
    PrimeGen = radioGroup(this, "PrimeGen", "Prime Number Source",
                          {"Create a new prime", "Use a pre-generated prime"});

    auto* owner = new QGroupBox("Key Owner", this);
    NameEdit = textEdit(owner, "NameEdit", static_cast<int>(kOwnerTextMax), false);
    EMailEdit = textEdit(owner, "EMailEdit", static_cast<int>(kOwnerTextMax), false);
    auto* ownerLayout = new QFormLayout(owner);
    ownerLayout->addRow("&Your name:", NameEdit);
    ownerLayout->addRow("&E-mail:", EMailEdit);

    auto* password = new QGroupBox("Password (case sensitive)", this);
    PWEdit = textEdit(password, "PWEdit", static_cast<int>(kKeyPasswordMax), true);
    ConfirmEdit = textEdit(password, "ConfirmEdit", static_cast<int>(kKeyPasswordMax), true);
    PWEchoCB = new QCheckBox("Echo asterisks", password);
    PWEchoCB->setObjectName("PWEchoCB");
    // Checked matches the Password echo mode that textEdit already set, so the box and the fields
    // start in step.
    PWEchoCB->setChecked(true);
    auto* passwordLayout = new QFormLayout(password);
    passwordLayout->addRow("&Password:", PWEdit);
    passwordLayout->addRow("&Confirm:", ConfirmEdit);
    passwordLayout->addRow(QString(), PWEchoCB);

    auto* expiry = new QGroupBox("Key Expiration Date", this);
    KeyMonth = new QComboBox(expiry);
    KeyMonth->setObjectName("KeyMonth");
    KeyMonth->addItems({"January", "February", "March", "April", "May", "June", "July", "August",
                        "September", "October", "November", "December"});
    KeyDay = new QSpinBox(expiry);
    KeyDay->setObjectName("KeyDay");
    // The day spin box allows 31 in any month.
    KeyDay->setRange(1, 31);
    KeyYear = new QSpinBox(expiry);
    KeyYear->setObjectName("KeyYear");
    KeyYear->setRange(1980, 4000);
    auto* expiryLayout = new QHBoxLayout(expiry);
    expiryLayout->addWidget(KeyMonth, 1);
    expiryLayout->addWidget(KeyDay);
    expiryLayout->addWidget(KeyYear);

    CreateBtn = new QPushButton("C&reate", this);
    CreateBtn->setObjectName("CreateBtn");
    CreateBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CreateBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto* choices = new QHBoxLayout;
    choices->addWidget(KeySizeRG);
    choices->addWidget(PrimeGen, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RingLabel);
    layout->addLayout(choices);
    layout->addWidget(owner);
    layout->addWidget(password);
    layout->addWidget(expiry);
    layout->addLayout(buttons);

    // One box drives both fields, so the password and its confirmation always echo the same way.
    connect(PWEchoCB, &QCheckBox::toggled, this, [this](bool asterisks) {
        const auto mode = asterisks ? QLineEdit::Password : QLineEdit::Normal;
        PWEdit->setEchoMode(mode);
        ConfirmEdit->setEchoMode(mode);
    });
    connect(CreateBtn, &QPushButton::clicked, this, &TCreateKey::CreateBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        // help_ may be empty, and the button then does nothing.
        if (help_) help_();
    });
}

void TCreateKey::prepare(const QString& ringName, const CivilDate& today) {
    // A request left over from an earlier run is dropped before the dialog shows.
    request_.reset();
    RingLabel->setText("Add key to: " + ringName);
    const CivilDate expiry = OneYearLater(today);
    // The month index is month - 1, so a March expiry selects index 2.
    KeyMonth->setCurrentIndex(expiry.month - 1);
    KeyDay->setValue(expiry.day);
    KeyYear->setValue(expiry.year);
    NameEdit->clear();
    EMailEdit->clear();
    clearPasswords();
    NameEdit->setFocus();
}

std::optional<KeyRequest> TCreateKey::ask(const QString& ringName, const CivilDate& today) {
    prepare(ringName, today);
    // exec runs modally. CreateBtnClick is the only path that stores a request and accepts.
    const int result = exec();
    // The passwords are scrubbed whichever way the dialog closed.
    clearPasswords();
    if (result != QDialog::Accepted) {
        // A request is returned only on Accepted. Closing by Cancel or by the window leaves none.
        request_.reset();
        return std::nullopt;
    }
    return takeRequest();
}

std::optional<KeyForm> TCreateKey::readForm(std::string& error) const {
    KeyForm form;
    // The combo index 0..11 becomes month 1..12.
    form.expiry = CivilDate{KeyYear->value(), KeyMonth->currentIndex() + 1, KeyDay->value()};
    form.name = NameEdit->text().toStdString();
    form.email = EMailEdit->text().toStdString();
    // SecureText can fail and fill error. The form is then dropped and nothing is returned.
    auto password = SecureText(PWEdit->text(), error);
    if (!password) return std::nullopt;
    auto confirmation = SecureText(ConfirmEdit->text(), error);
    if (!confirmation) return std::nullopt;
    form.password = std::move(*password);
    form.confirmation = std::move(*confirmation);
    return form;
}

void TCreateKey::CreateBtnClick() {
    KeyRequest request;
    std::string error;
    auto form = readForm(error);
    if (!form) {
        ui_.message(Box::Error, error);
        return;
    }
    request.form = std::move(*form);
    // CheckKeyForm returns its first problem, and the dialog stays open so the user can correct
    // it.
    if (auto problem = CheckKeyForm(request.form)) {
        ui_.message(Box::Error, *problem);
        return;
    }
    // Index 0, 1 or 2 gives 512, 1024 or 1536 bits.
    request.bits = (checkedIndex(KeySizeRG) + 1) * 512;
    // Index 1 is the "Use a pre-generated prime" button.
    request.pregenerated = checkedIndex(PrimeGen) == 1;
    request_ = std::move(request);
    accept();
}

std::optional<KeyRequest> TCreateKey::takeRequest() {
    clearPasswords();
    std::optional<KeyRequest> request = std::move(request_);
    // A moved-from optional still holds a value, so this reset is what makes a second take return
    // nothing.
    request_.reset();
    return request;
}

void TCreateKey::clearPasswords() {
    ScrubEdit(PWEdit);
    ScrubEdit(ConfirmEdit);
}

}  // namespace sarvel
