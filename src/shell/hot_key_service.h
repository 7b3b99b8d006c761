#pragma once
// The hot key wired into a main window: installed now and again after the configuration
// dialog closes, each press served by HotKeyRequest, and removed when the window closes.

#include <memory>

namespace sarvel {

class CryptoPages;
class ForeignWindows;
class HookLibrary;
class HotKey;
class HotKeyRequest;
class Interaction;
class KeysController;
class TForm1;
struct Workbench;

class HotKeyService {
  public:
    HotKeyService(TForm1& form, Workbench& workbench, Interaction& ui, CryptoPages& pages,
                  HookLibrary& library, ForeignWindows& windows, KeysController* keys);
    ~HotKeyService();

    HotKey& hotKey() { return *hotKey_; }
    HotKeyRequest& request() { return *request_; }

  private:
    std::unique_ptr<HotKey> hotKey_;
    HotKeyRequest* request_;  // owned by the form
};

}  // namespace sarvel
