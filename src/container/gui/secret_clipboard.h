#pragma once
// Plaintext on the clipboard. Decrypted text we put there carries the MIME entry
// "x-kde-passwordManagerHint" = "secret" beside the text, which clipboard managers and
// histories take as "do not keep this", and it is cleared again after the time set in the
// configuration dialog, but only while the clipboard still holds exactly what we put there:
// whatever the user or another program has copied since is left alone. Ciphertext (armour)
// is ordinary text and goes through none of this.

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace sarvel {

// Seconds plaintext stays on the clipboard unless the configuration says otherwise.
inline constexpr int kDefaultClipboardClearSeconds = 30;

// The text with the secret marking.
QMimeData* SecretMimeData(const QString& text);
// Whether data carries the secret marking.
bool IsMarkedSecret(const QMimeData* data);

// Clears the clipboard and the X selection after seconds (0: never) where either still holds
// data, the object we handed over. Anything that replaced it is left as it is.
void ClearSecretLater(QMimeData* data, int seconds);

// Puts plaintext on the clipboard, marked secret and cleared after seconds (0: never). True
// when the clipboard now holds the text.
bool PutSecretText(const QString& text, int seconds);

// A plain-text editor for plaintext: what is copied or cut from it, and what its selection
// offers to other programs, is marked secret and cleared after the set time.
class SecretTextEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit SecretTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    void setClearSeconds(int seconds) { clearSeconds_ = seconds; }
    int clearSeconds() const { return clearSeconds_; }

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    int clearSeconds_ = kDefaultClipboardClearSeconds;
};

}  // namespace sarvel
