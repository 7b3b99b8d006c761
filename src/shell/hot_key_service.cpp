/*
 * Creates the HotKey and the HotKeyRequest for a main window and wires them together. Each press
 * goes to serve(), a configuration change reinstalls the key, and closing the form removes the
 * hook. The service owns the HotKey; the request is parented to the form.
 */
#include "shell/hot_key_service.h"

#include "shell/hot_key.h"
#include "shell/hot_key_request.h"
#include "shell/main_window.h"
#include "shell/workbench.h"

namespace sarvel {

HotKeyService::HotKeyService(TForm1& form, Workbench& workbench, Interaction& ui,
                             CryptoPages& pages, HookLibrary& library, ForeignWindows& windows,
                             KeysController* keys)
    : hotKey_(std::make_unique<HotKey>(form, workbench.options, ui, library)),
      request_(new HotKeyRequest(form, workbench, ui, pages, windows)) {
    HotKey* hotKey = hotKey_.get();
    HotKeyRequest* request = request_;
    request->setKeys(keys);
    QObject::connect(hotKey, &HotKey::requested, request, &HotKeyRequest::serve);
    QObject::connect(&form, &TForm1::configurationChanged, hotKey, &HotKey::SetHotKey);
    QObject::connect(&form, &TForm1::closing, hotKey, &HotKey::UnsetHook);
    // Cleared before the first install, so the first press is not turned away as busy.
    workbench.hotKeyBusy = false;
    hotKey->SetHotKey();
}

HotKeyService::~HotKeyService() = default;

}  // namespace sarvel
