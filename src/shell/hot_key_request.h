#pragma once
// What a press of the hot key does: while the workbench sits minimised and idle, ask in
// THotKeyForm what to do, take the other window's selection (or the clipboard), run the
// ordinary pipeline with the clipboard as source and target, paste the result back, and give
// the keyboard back to the other window.

#include <QObject>
#include <cstdint>

namespace sarvel {

class CryptoPages;
class ForeignWindows;
class Interaction;
class KeysController;
class TForm1;
struct Workbench;

class HotKeyRequest : public QObject {
    Q_OBJECT
  public:
    HotKeyRequest(TForm1& form, Workbench& workbench, Interaction& ui, CryptoPages& pages,
                  ForeignWindows& windows);

    // The Keys page, whose key selection and signing the Sign and Verify actions use.
    void setKeys(KeysController* keys) { keys_ = keys; }

    // One request; window is the X window that had the focus when the key was pressed.
    void serve(uint32_t window);

  private:
    bool encrypt(const QString& selected);
    void decrypt(const QString& selected);
    bool signature(bool verifying, const QString& selected);
    void finish(uint32_t window, bool pasteBack);

    TForm1& form_;
    Workbench& workbench_;
    Interaction& ui_;
    CryptoPages& pages_;
    ForeignWindows& windows_;
    KeysController* keys_ = nullptr;
};

}  // namespace sarvel
