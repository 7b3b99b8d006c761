/*
 * Builds the private-key dialog of a public-key container and turns a Decrypt press into a
 * PrivateKeyChoice. setContainer fills the recipient and trustee id lists, and prepare runs before
 * each showing to pick the own key and empty the password. decryptPressed checks the chosen key
 * and password and, once every check passes, stores the choice and accepts; takeChoice hands that
 * choice to the caller once. A focus watch on the application gives the default button to
 * whichever group holds the focus.
 */
#include "keys/gui/pw3_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "container/gui/pw1_form.h"
#include "container/password_rules.h"
#include "keys/key_ring.h"

namespace sarvel {
namespace {

// Shared by the three lists; the monospace font keeps the size letter and key id columns aligned.
QComboBox* idList(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    QFont fixed = box->font();
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFamily("monospace");
    box->setFont(fixed);
    return box;
}

QPushButton* decryptButton(QWidget* parent, const char* name, const QString& tip) {
    auto* b = new QPushButton("&Decrypt", parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Not auto-default, so only the explicit setDefault calls decide which Decrypt the Enter key
    // presses.
    b->setAutoDefault(false);
    return b;
}

// One line per key block: size letter and key id.
void fillIds(QComboBox* box, const std::vector<KeyBlock>& blocks) {
    box->clear();
    for (const KeyBlock& block : blocks) {
        box->addItem(QString::fromStdString(KeyLabel(block.sizeCode, block.keyId)));
    }
    // No line is selected after filling, so the first choice is left to selectOwn in prepare.
    box->setCurrentIndex(-1);
}

// Nothing chosen yet: the first line, then the user's own key when the list holds it.
void selectOwn(QComboBox* box, const std::string& ownLabel) {
    // A list where a line is already chosen is left alone, so a later showing for a further
    // trustee share keeps the earlier choice.
    if (box->currentIndex() >= 0 || box->count() == 0) return;
    box->setCurrentIndex(0);
    if (ownLabel.empty()) return;
    // Only the label's first 9 characters are matched against the start of each id line, the same
    // prefix decryptPressed compares.
    const int own =
        box->findText(QString::fromStdString(ownLabel.substr(0, 9)), Qt::MatchStartsWith);
    if (own >= 0) box->setCurrentIndex(own);
}

}  // namespace

TPW3Form::TPW3Form(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("TPW3Form");
    setWindowTitle("Decrypt");

    RecipientGB = new QGroupBox("Recipient Decryption", this);
    RecipientGB->setObjectName("RecipientGB");
    RecipientLabel = new QLabel("Recipients: 0", RecipientGB);
    RecipientLabel->setObjectName("RecipientLabel");
    KeyIDCB = idList(RecipientGB, "KeyIDCB");
    auto* recipientMatch = new QLabel("&Match ID to public key", RecipientGB);
    recipientMatch->setBuddy(KeyIDCB);
    RecipientDecryptBtn = decryptButton(RecipientGB, "RecipientDecryptBtn",
                                        "Decrypt with your key as one of the recipients");
    auto* recipientLayout = new QGridLayout(RecipientGB);
    recipientLayout->addWidget(RecipientLabel, 0, 0, 1, 2);
    recipientLayout->addWidget(recipientMatch, 1, 0, 1, 2);
    recipientLayout->addWidget(KeyIDCB, 2, 0);
    recipientLayout->addWidget(RecipientDecryptBtn, 2, 1);

    TrusteeGB = new QGroupBox("Trustee Decryption", this);
    TrusteeGB->setObjectName("TrusteeGB");
    TrusteeLabel = new QLabel("Trustees: 0/0", TrusteeGB);
    TrusteeLabel->setObjectName("TrusteeLabel");
    TrustIDCB = idList(TrusteeGB, "TrustIDCB");
    auto* trusteeMatch = new QLabel("M&atch ID to public key", TrusteeGB);
    trusteeMatch->setBuddy(TrustIDCB);
    TrusteeDecryptBtn = decryptButton(TrusteeGB, "TrusteeDecryptBtn",
                                      "Decrypt one trustee share with your trustee key");
    ShareLabel = new QLabel(TrusteeGB);
    ShareLabel->setObjectName("ShareLabel");
    auto* trusteeLayout = new QGridLayout(TrusteeGB);
    trusteeLayout->addWidget(TrusteeLabel, 0, 0, 1, 2);
    trusteeLayout->addWidget(trusteeMatch, 1, 0, 1, 2);
    trusteeLayout->addWidget(TrustIDCB, 2, 0);
    trusteeLayout->addWidget(TrusteeDecryptBtn, 2, 1);
    trusteeLayout->addWidget(ShareLabel, 3, 0, 1, 2);

    PubKeyGB = new QGroupBox("Your Public Key", this);
    PubKeyGB->setObjectName("PubKeyGB");
    PubKeyCB = idList(PubKeyGB, "PubKeyCB");
    PubKeyCB->setMinimumContentsLength(40);
    PubKeyCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* select = new QLabel("&Select your public key", PubKeyGB);
    select->setBuddy(PubKeyCB);
    RingPanel = new QLabel("No key ring selected", PubKeyGB);
    RingPanel->setObjectName("RingPanel");
    RingPanel->setFrameShape(QFrame::StyledPanel);
    KeyRingBtn = new QPushButton("&Key Ring", PubKeyGB);
    KeyRingBtn->setObjectName("KeyRingBtn");
    KeyRingBtn->setToolTip("Open the key ring that holds your key");
    KeyRingBtn->setAutoDefault(false);
    PasswordEdit = new QLineEdit(PubKeyGB);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // "Echo asterisks" means asterisks, whatever the style's own mask character is.
    PasswordEdit->setStyleSheet("lineedit-password-character: 42");
    PasswordEdit->setMaxLength(static_cast<int>(kMaxPasswordLength));
    auto* passwordLabel = new QLabel("&Password (case sensitive)", PubKeyGB);
    passwordLabel->setBuddy(PasswordEdit);
    EchoCB = new QCheckBox("&Echo asterisks", PubKeyGB);
    EchoCB->setObjectName("EchoCB");
    // Starts masked; the toggled handler below switches the edit between masked and plain text.
    EchoCB->setChecked(true);
    CancelBtn = new QPushButton("Cancel", PubKeyGB);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);
    auto* keyLayout = new QGridLayout(PubKeyGB);
    keyLayout->addWidget(select, 0, 0, 1, 2);
    keyLayout->addWidget(PubKeyCB, 1, 0, 1, 2);
    keyLayout->addWidget(RingPanel, 2, 0);
    keyLayout->addWidget(KeyRingBtn, 2, 1);
    keyLayout->addWidget(passwordLabel, 3, 0, 1, 2);
    keyLayout->addWidget(PasswordEdit, 4, 0);
    keyLayout->addWidget(EchoCB, 5, 0);
    keyLayout->addWidget(CancelBtn, 5, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(RecipientGB);
    groups->addWidget(TrusteeGB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(PubKeyGB);

    connect(EchoCB, &QCheckBox::toggled, this, [this](bool on) {
        PasswordEdit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    });
    connect(KeyRingBtn, &QPushButton::clicked, this, &TPW3Form::KeyRingBtnClick);
    connect(RecipientDecryptBtn, &QPushButton::clicked, this, &TPW3Form::RecipientDecryptBtnClick);
    connect(TrusteeDecryptBtn, &QPushButton::clicked, this, &TPW3Form::TrusteeDecryptBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPW3Form::reject);
    // The connection is kept in focusWatch_ so that the destructor can drop it.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { focusMoved(now); });
    // The recipient group starts as the default; setContainer moves it to the trustees when there
    // are no recipient blocks.
    RecipientDecryptBtn->setDefault(true);
}

// Focus moves while the widgets below go; by then this is no longer a TPW3Form.
TPW3Form::~TPW3Form() {
    disconnect(focusWatch_);
}

void TPW3Form::setContainer(const PublicKeyContainer& container, const std::string& sourceName) {
    setWindowTitle(QString::fromStdString("Decrypt " + sourceName));
    const PublicKeyHeader& header = container.header;
    // The header's counts are shown as given, apart from the number of blocks actually listed.
    RecipientLabel->setText(QString("Recipients: %1").arg(header.recipientCount));
    TrusteeLabel->setText(
        QString("Trustees: %1/%2").arg(header.trusteeThreshold).arg(header.trusteeCount));
    fillIds(KeyIDCB, container.recipients);
    fillIds(TrustIDCB, container.trustees);
    // An empty group's Decrypt stays disabled, and focusMoved then never makes it the default.
    RecipientDecryptBtn->setEnabled(!container.recipients.empty());
    TrusteeDecryptBtn->setEnabled(!container.trustees.empty());
    // Without recipient blocks the trustees are the only way in.
    (container.recipients.empty() ? TrusteeDecryptBtn : RecipientDecryptBtn)->setDefault(true);
}

void TPW3Form::prepare() {
    // The default ring is loaded only while no own key is chosen, so a ring the user opened with
    // Key Ring survives later showings. A failed load shows its error and leaves PubKeyCB empty.
    if (PubKeyCB->currentIndex() < 0 && !ownLabel_.empty() && !defaultRing_.empty() &&
        LoadKeyRing(defaultRing_)) {
        const int own =
            PubKeyCB->findText(QString::fromStdString(ownLabel_.substr(0, 9)), Qt::MatchStartsWith);
        // When the own key is not in the ring, the first line, selected by LoadKeyRing, stays
        // chosen.
        if (own >= 0) PubKeyCB->setCurrentIndex(own);
    }
    selectOwn(KeyIDCB, ownLabel_);
    selectOwn(TrustIDCB, ownLabel_);
    ScrubEdit(PasswordEdit);
    PasswordEdit->setFocus();
    // A choice from an earlier Decrypt that was never taken cannot be returned after this showing.
    choice_.reset();
}

void TPW3Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PasswordEdit->setFocus();
}

void TPW3Form::focusMoved(QWidget* now) {
    // focusChanged passes nullptr when the focus leaves the application; the defaults then stay as
    // they are.
    if (now == nullptr) return;
    // Focus inside a group makes that group's enabled Decrypt the default, so Enter decrypts with
    // the group the user is working in. Focus elsewhere, such as in the password edit, keeps the
    // current default.
    if (RecipientGB->isAncestorOf(now) && RecipientDecryptBtn->isEnabled()) {
        RecipientDecryptBtn->setDefault(true);
        TrusteeDecryptBtn->setDefault(false);
    } else if (TrusteeGB->isAncestorOf(now) && TrusteeDecryptBtn->isEnabled()) {
        TrusteeDecryptBtn->setDefault(true);
        RecipientDecryptBtn->setDefault(false);
    }
}

bool TPW3Form::LoadKeyRing(const std::string& ring) {
    // Cleared first, so a failed read leaves no ring selected, and decryptPressed then reports "No
    // public key selected".
    PubKeyCB->clear();
    ring_.clear();
    RingPanel->setText("No key ring selected");
    const KeyRing keys = ReadKeyRing(ring);
    if (keys.status != RingStatus::Ok) {
        ui_.message(Box::Error, RingErrorText(keys.status, RingFileName(ring)));
        return false;
    }
    for (const KeyRecord& record : keys.records) {
        PubKeyCB->addItem(QString::fromStdString(ListLine(record)));
    }
    ring_ = ring;
    RingPanel->setText(QString::fromStdString(CountLine(keys.records.size(), RingFileName(ring))));
    // An empty ring leaves index -1, which decryptPressed treats as no key chosen.
    PubKeyCB->setCurrentIndex(keys.records.empty() ? -1 : 0);
    return true;
}

void TPW3Form::KeyRingBtnClick() {
    if (!chooseRing_) return;
    const std::string ring = chooseRing_(this);
    if (!ring.empty()) LoadKeyRing(ring);
}

void TPW3Form::RecipientDecryptBtnClick() {
    decryptPressed(false);
}

void TPW3Form::TrusteeDecryptBtnClick() {
    decryptPressed(true);
}

void TPW3Form::decryptPressed(bool trustee) {
    // The checks run in this order: a listed key, a matching id, a password, a readable record, a
    // convertible password. Each failure shows its box and returns with the dialog still open.
    QComboBox* ids = trustee ? TrustIDCB : KeyIDCB;
    const int index = PubKeyCB->currentIndex();
    if (ring_.empty() || index < 0) {
        ui_.message(Box::Error, "No public key selected.");
        return;
    }
    // The first 9 characters of the own key's line must equal those of the chosen id line. The
    // rest of each line may differ, as it does after shareDecrypted appends "(decrypted)" to an id
    // line.
    if (ids->currentIndex() < 0 || PubKeyCB->currentText().left(9) != ids->currentText().left(9)) {
        ui_.message(Box::Error, std::string("Public key mismatch.  Your key must match\rone of the "
                                            "key IDs in the ") +
                                    (trustee ? "trustee" : "recipient") + " box.");
        return;
    }
    if (PasswordEdit->text().isEmpty()) {
        ui_.message(Box::Error, "No password entered.");
        return;
    }
    RingStatus status = RingStatus::Ok;
    auto record = ReadKeyRecord(ring_, static_cast<size_t>(index), &status);
    if (!record) {
        // A missing record with status Ok or BadIndex is reported as a stream error; any other
        // status names the ring file's problem.
        ui_.message(Box::Error, status == RingStatus::Ok || status == RingStatus::BadIndex
                                    ? std::string("Stream error reading key")
                                    : RingErrorText(status, RingFileName(ring_)));
        return;
    }
    std::string error;
    std::optional<SecureString> password = SecureText(PasswordEdit->text(), error);
    if (!password) {
        ui_.message(Box::Error, error);
        return;
    }
    // The edit is scrubbed only once the password sits in the choice, so every failed check above
    // keeps the typed password for another try.
    ScrubEdit(PasswordEdit);
    PrivateKeyChoice choice;
    choice.trustee = trustee;
    // row is the position in the chosen id list, which fillIds builds with one line per key block
    // in container order.
    choice.row = static_cast<size_t>(ids->currentIndex());
    choice.own = *record;
    choice.password = std::move(*password);
    choice_ = std::move(choice);
    accept();
}

void TPW3Form::reject() {
    // Cancel, Escape and closing the window all end here, so none of them leaves a password in the
    // edit or a choice for takeChoice.
    ScrubEdit(PasswordEdit);
    choice_.reset();
    QDialog::reject();
}

void TPW3Form::shareDecrypted(size_t row, size_t count, size_t threshold) {
    const int index = static_cast<int>(row);
    // A row past the list's end is ignored. Only a line still exactly 9 characters long gets the
    // mark, so a share reported twice is marked once.
    if (index < TrustIDCB->count() && TrustIDCB->itemText(index).size() == 9) {
        // The id stays the line's first 9 characters, which the checks compare.
        TrustIDCB->setItemText(index, TrustIDCB->itemText(index) + "  (decrypted)");
    }
    // For example, count 1 and threshold 2 give "Shares decrypted: 1 of 2".
    ShareLabel->setText(QString("Shares decrypted: %1 of %2").arg(count).arg(threshold));
}

std::optional<PrivateKeyChoice> TPW3Form::takeChoice() {
    // A moved-from optional still holds a value, so the reset is what empties choice_; a second
    // call returns nothing until the next Decrypt.
    std::optional<PrivateKeyChoice> choice = std::move(choice_);
    choice_.reset();
    return choice;
}

}  // namespace sarvel
