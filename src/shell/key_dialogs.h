#pragma once
// The key windows the Keys page and the configuration dialog open: key creation, the
// single-key selection and the trustee configuration. Behind an interface so that tests
// answer them without a modal loop.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "keys/gui/pub_key_select.h"
#include "keys/gui/trustee_form.h"
#include "keys/key_creation.h"

class QWidget;

namespace sarvel {

class FileDialogs;
class Interaction;
struct ShellDirectories;

class KeyDialogs {
  public:
    virtual ~KeyDialogs() = default;
    // TCreateKey for a key in the named ring; the request, or nothing after Cancel.
    virtual std::optional<KeyRequest> createKey(QWidget* parent, const QString& ringName) = 0;
    // TPubKeySelect with the caption, preset to the ring and label.
    virtual std::optional<SelectedKey> selectKey(QWidget* parent, const QString& caption,
                                                 const std::string& ring,
                                                 const std::string& label) = 0;
    // TTrusteeForm on the settings; location says where the policy lives.
    virtual void editTrustees(QWidget* parent, TrusteeSettings& settings, const QString& location,
                              TTrusteeForm::Save save) = 0;
};

// The real windows. Key-ring file dialogs start in the key directory and leave it where the
// user ended.
class SystemKeyDialogs : public KeyDialogs {
  public:
    SystemKeyDialogs(Interaction& ui, FileDialogs& files, ShellDirectories& dirs,
                     std::function<void(const QString&)> help);

    std::optional<KeyRequest> createKey(QWidget* parent, const QString& ringName) override;
    std::optional<SelectedKey> selectKey(QWidget* parent, const QString& caption,
                                         const std::string& ring,
                                         const std::string& label) override;
    void editTrustees(QWidget* parent, TrusteeSettings& settings, const QString& location,
                      TTrusteeForm::Save save) override;

  private:
    Interaction& ui_;
    FileDialogs& files_;
    ShellDirectories& dirs_;
    std::function<void(const QString&)> help_;
};

// The key-ring open dialog of the Keys page and the key windows: "Select a key ring file to
// open", starting in the key directory, which it updates. Empty when cancelled.
std::string ChooseKeyRing(QWidget* parent, FileDialogs& files, ShellDirectories& dirs);

}  // namespace sarvel
