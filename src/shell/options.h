#pragma once
// The options record and the page settings: everything the workbench keeps between runs.
// Plain data without Qt, so that the engines and the command line can read it too.

#include <cstdint>
#include <string>

namespace sarvel {

struct Options {
    bool dirStart = false;     // "Start in last directory"
    bool saveOptions = false;  // "Save settings on exit"
    bool ctrlHotKey = false;
    bool altHotKey = false;
    bool shiftHotKey = false;
    bool signPlaintext = false;     // encryption dialog "Sign Plaintext"
    bool compress = false;          // encryption dialog "Compress Data"
    bool headers = false;           // encryption dialog "Encrypt Headers"
    bool wipePlaintext = false;     // encryption dialog "Wipe Plaintext"
    bool passwordDisabled = false;  // from the trustee file, not the profile
    int32_t hotKeyIndex = 0;        // 0 "none", 1-26 "A"-"Z", 27-38 "F1"-"F12"
    int32_t encryptWith = 0;        // 0 password, 1 public keys
    int32_t algorithm = 0;          // algorithm identifier 0-3
    int32_t hotKeyAction = 0;
    int32_t hotKeySource = 0;
    int32_t clipboardClearSeconds = 30;  // decrypted text leaves the clipboard after; 0 never
    std::string defaultKeyRing;
    std::string defaultKeyId;
    std::string emailProgram;
    uint8_t trusteeThreshold = 0;  // from the trustee file; 0 switches trustees off
};

// The radio-group indexes and the pass count that live in the main window's controls.
struct PageSettings {
    int encryptSource = 0;
    int encryptTarget = 0;
    int decryptSource = 0;
    int decryptTarget = 0;
    int wipeSource = 0;
    int signature = 0;
    int wipePasses = 1;
};

// The two directories every file dialog starts in and writes back.
struct ShellDirectories {
    std::string lastDir;  // last-used directory
    std::string keyDir;   // key-ring dialogs
};

}  // namespace sarvel
