#pragma once
// The seams through which the page logic of the other subsystems plugs into the shell.

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace sarvel {

// The single-key selection dialog, used by the configuration dialog's "Select".
struct KeyChoice {
    std::string ring;   // full path of the key ring
    std::string keyId;  // key label: size character and 8 hexadecimal digits
};
class KeySelector {
  public:
    virtual ~KeySelector() = default;
    // Shows the dialog with the given caption, preset to ring and keyId. Nothing when the
    // user picks no key.
    virtual std::optional<KeyChoice> SelectKey(QWidget* parent, const std::string& caption,
                                               const std::string& ring,
                                               const std::string& keyId) = 0;
};

// The trustee dialog of the configuration dialog's "Trustees".
class TrusteeEditor {
  public:
    virtual ~TrusteeEditor() = default;
    virtual void EditTrustees(QWidget* parent) = 0;
};

// Where the paths given on the command line go.
class HandOverTarget {
  public:
    virtual ~HandOverTarget() = default;
    // The Encrypt page's list, source "File list" already chosen.
    virtual void AddCommandLineFiles(const std::vector<std::string>& files) = 0;
    // The Decrypt page's Open with a handed-over path, source "QEX file" already chosen.
    virtual void OpenCommandLinePath(const std::string& path) = 0;
};

}  // namespace sarvel
