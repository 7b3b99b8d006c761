/*
 * Builds the configuration dialog's controls in three top-level group boxes over a row of buttons,
 * and moves values between them and a shared options record. Each show refills the controls from
 * the record and every close through done() writes them back, so the record ends up with what the
 * dialog showed. Select, Clear and Browse change only the controls or the shared last directory;
 * key choice and trustee editing go to objects set from outside and are skipped while those are
 * unset.
 */
#include "shell/config_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/interaction.h"
#include "shell/file_dialogs.h"
#include "shell/options.h"
#include "shell/shell_hooks.h"
#include "shell/widgets.h"

namespace sarvel {
namespace {

// A sunken, mouse-selectable label used in place of an edit field, so the key ring and key id can
// be read and copied but only changed through Select and Clear.
QLabel* readOnlyPanel(QWidget* parent, const char* name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(260);
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return panel;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

TConfigForm::TConfigForm(Options& options, ShellDirectories& dirs, FileDialogs& dialogs,
                         QWidget* parent)
    : QDialog(parent), options_(options), dirs_(dirs), dialogs_(dialogs) {
    setObjectName("TConfigForm");
    setWindowTitle("Sarvel Configuration");

    auto* general = new QGroupBox("General Options", this);
    StartDir = checkBox(general, "StartDir", "Start in last directory");
    SaveExit = checkBox(general, "SaveExit", "Save settings on exit");
    ClipboardClear = new QSpinBox(general);
    ClipboardClear->setObjectName("ClipboardClear");
    // Up to one day; at the minimum 0 the spin box shows the special text "never" instead of "0
    // s".
    ClipboardClear->setRange(0, 86400);
    ClipboardClear->setSuffix(" s");
    ClipboardClear->setSpecialValueText("never");
    ClipboardClear->setToolTip(
        "Decrypted text put on the clipboard is removed again after this time, unless "
        "something else has been copied since. 0 keeps it.");
    auto* clipboardLabel = new QLabel("&Clear decrypted text from the clipboard after", general);
    clipboardLabel->setBuddy(ClipboardClear);
    auto* clipboardRow = new QHBoxLayout;
    clipboardRow->addWidget(clipboardLabel);
    clipboardRow->addWidget(ClipboardClear);
    clipboardRow->addStretch();
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(StartDir);
    generalLayout->addWidget(SaveExit);
    generalLayout->addLayout(clipboardRow);

    auto* publicKey = new QGroupBox("Default Public Key", this);
    KRPanel = readOnlyPanel(publicKey, "KRPanel");
    KIDPanel = readOnlyPanel(publicKey, "KIDPanel");
    SelectBtn = MakeButton(publicKey, "SelectBtn", "&Select", "Select the default public key");
    ClearBtn = MakeButton(publicKey, "ClearBtn", "C&lear", "Clear the default public key");
    auto* keyLayout = new QGridLayout(publicKey);
    keyLayout->addWidget(new QLabel("Key Ring", publicKey), 0, 0);
    keyLayout->addWidget(KRPanel, 0, 1);
    keyLayout->addWidget(SelectBtn, 0, 2);
    keyLayout->addWidget(new QLabel("Key ID", publicKey), 1, 0);
    keyLayout->addWidget(KIDPanel, 1, 1);
    keyLayout->addWidget(ClearBtn, 1, 2);
    keyLayout->setColumnStretch(1, 1);

    auto* remote = new QGroupBox("Remote Options", this);
    auto* hotkeyBox = new QGroupBox("Hotkey", remote);
    HKCtrl = checkBox(hotkeyBox, "HKCtrl", "Ctrl");
    HKAlt = checkBox(hotkeyBox, "HKAlt", "Alt");
    HKShift = checkBox(hotkeyBox, "HKShift", "Shift");
    HotKey = new QComboBox(hotkeyBox);
    HotKey->setObjectName("HotKey");
    // Index 0 is "none", 1 to 26 are A to Z and 27 to 38 are F1 to F12; the options record stores
    // this index, so the order must stay as it is for stored values to keep their meaning.
    HotKey->addItem("none");
    for (char letter = 'A'; letter <= 'Z'; ++letter) HotKey->addItem(QString(QChar(letter)));
    for (int f = 1; f <= 12; ++f) HotKey->addItem(QString("F%1").arg(f));
    auto* hotkeyLayout = new QHBoxLayout(hotkeyBox);
    hotkeyLayout->addWidget(HKCtrl);
    hotkeyLayout->addWidget(HKAlt);
    hotkeyLayout->addWidget(HKShift);
    hotkeyLayout->addWidget(HotKey);
    hotkeyLayout->addStretch();
    auto* mailBox = new QGroupBox("E-Mail Program", remote);
    EMail = new QLineEdit(mailBox);
    EMail->setObjectName("EMail");
    BrowseBtn = MakeButton(mailBox, "BrowseBtn", "&Browse", "Select the e-mail program");
    auto* mailLayout = new QHBoxLayout(mailBox);
    mailLayout->addWidget(EMail, 1);
    mailLayout->addWidget(BrowseBtn);
    auto* hotkeyNote = new QLabel(
        "Press it in another program's window while Sarvel is minimised to encrypt, "
        "decrypt, sign or verify the text selected there. Needs an X11 session.",
        remote);
    hotkeyNote->setWordWrap(true);
    // The note stays visible below and is also the whole hot key group's tool tip.
    hotkeyBox->setToolTip(hotkeyNote->text());
    auto* remoteLayout = new QVBoxLayout(remote);
    remoteLayout->addWidget(hotkeyBox);
    remoteLayout->addWidget(hotkeyNote);
    remoteLayout->addWidget(mailBox);

    OKBtn = MakeButton(this, "OKBtn", "OK");
    // OK is the default button, so Enter in the dialog presses it.
    OKBtn->setDefault(true);
    HelpBtn = MakeButton(this, "HelpBtn", "&Help");
    TrusteesBtn = MakeButton(this, "TrusteesBtn", "&Trustees", "Key recovery trustees");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(HelpBtn);
    buttons->addWidget(TrusteesBtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(general);
    layout->addWidget(publicKey);
    layout->addWidget(remote);
    layout->addLayout(buttons);
    // Nothing here grows usefully, and the wrapped note must keep its lines: the dialog takes
    // the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only OK is wired to accept; closing with Escape or the window's close button rejects, and
    // both paths end in done().
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(SelectBtn, &QPushButton::clicked, this, &TConfigForm::SelectClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TConfigForm::ClearClick);
    connect(BrowseBtn, &QPushButton::clicked, this, &TConfigForm::BrowseClick);
    connect(TrusteesBtn, &QPushButton::clicked, this, &TConfigForm::TrusteesClick);
    // Help asks the optional callback for the "configure" topic and does nothing when none was
    // set.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (help_) help_("configure");
    });
}

// Refilling on every show makes a dialog shown again display the record's current values,
// including changes made elsewhere meanwhile.
void TConfigForm::showEvent(QShowEvent* event) {
    fillFromOptions();
    QDialog::showEvent(event);
}

void TConfigForm::done(int result) {
    // Every way out keeps what the controls show.
    storeToOptions();
    // Stores before the base class hides the dialog and ends exec(), so the caller already sees
    // the new values when exec() returns.
    QDialog::done(result);
}

void TConfigForm::fillFromOptions() {
    StartDir->setChecked(options_.dirStart);
    SaveExit->setChecked(options_.saveOptions);
    KRPanel->setText(QString::fromStdString(options_.defaultKeyRing));
    KIDPanel->setText(QString::fromStdString(options_.defaultKeyId));
    HKCtrl->setChecked(options_.ctrlHotKey);
    HKAlt->setChecked(options_.altHotKey);
    HKShift->setChecked(options_.shiftHotKey);
    // A stored index outside the list is clamped: 50 shows F12 (index 38) and -3 shows "none";
    // storeToOptions then writes the clamped index back.
    HotKey->setCurrentIndex(qBound(0, options_.hotKeyIndex, HotKey->count() - 1));
    EMail->setText(QString::fromStdString(options_.emailProgram));
    // QSpinBox clamps to its range 0 to 86400, so a larger stored value comes back as 86400 on
    // close.
    ClipboardClear->setValue(options_.clipboardClearSeconds);
}

void TConfigForm::storeToOptions() {
    options_.dirStart = StartDir->isChecked();
    options_.saveOptions = SaveExit->isChecked();
    options_.defaultKeyRing = KRPanel->text().toStdString();
    options_.defaultKeyId = KIDPanel->text().toStdString();
    options_.ctrlHotKey = HKCtrl->isChecked();
    options_.altHotKey = HKAlt->isChecked();
    options_.shiftHotKey = HKShift->isChecked();
    options_.hotKeyIndex = HotKey->currentIndex();
    options_.emailProgram = EMail->text().toStdString();
    options_.clipboardClearSeconds = ClipboardClear->value();
}

// Without a key selector the button does nothing.
void TConfigForm::SelectClick() {
    if (keySelector_ == nullptr) return;
    const auto choice =
        keySelector_->SelectKey(this, "Select default public key", KRPanel->text().toStdString(),
                                KIDPanel->text().toStdString());
    // When SelectKey returns no choice both panels are cleared rather than kept.
    KRPanel->setText(choice ? QString::fromStdString(choice->ring) : QString());
    KIDPanel->setText(choice ? QString::fromStdString(choice->keyId) : QString());
}

void TConfigForm::ClearClick() {
    KRPanel->clear();
    KIDPanel->clear();
}

void TConfigForm::BrowseClick() {
    const QString chosen =
        dialogs_.openFileName(this, "Select e-mail program", QString::fromStdString(dirs_.lastDir),
                              "All files (*);;Program files (*.exe *.com *.bat *.sh)");
    // An empty name means nothing was chosen; the field and the last directory stay as they were.
    if (chosen.isEmpty()) return;
    // The chosen file's folder becomes the shared last directory, so the next Browse starts there.
    dirs_.lastDir = QFileInfo(chosen).absolutePath().toStdString();
    EMail->setText(chosen);
}

void TConfigForm::TrusteesClick() {
    // Trustee editing needs an editor set through setTrusteeEditor; otherwise the click is
    // ignored.
    if (trusteeEditor_ == nullptr) return;
    trusteeEditor_->EditTrustees(this);
}

}  // namespace sarvel
