#pragma once
// The Wipe page at work: the wipe list (Copy from the Encrypt page, Add through the
// multi-file picker or by dropping files, Remove, Clear), the source and drive choice, the
// pass count, and Wipe, which runs the file, slack or free-space wipe.

#include <QList>
#include <QObject>
#include <QUrl>
#include <string>
#include <vector>

#include "wipe/wipe_list.h"
#include "wipe/wipe_run.h"

namespace sarvel {

class EncryptController;
class Interaction;
class PageDialogs;
class TForm1;
struct Workbench;

class WipeController : public QObject {
    Q_OBJECT
  public:
    WipeController(TForm1& form, Workbench& workbench, Interaction& ui, PageDialogs& dialogs,
                   EncryptController& encrypt);

    void CopyEncryptList();
    void AddWipeFiles();
    void RemoveWipeFiles();
    void ClearWipeList();
    void ShowWipeListInfo();
    void WipeListClicked();
    void WipeSourceChanged();
    void StartWipe();

    // Files dropped onto the list, added as by Add while there is room.
    void dropFiles(const QList<QUrl>& urls);
    // Takes files that were wiped elsewhere (Wipe Plaintext) out of the list.
    void forgetFiles(const std::vector<std::string>& wiped);

    const WipeList& list() const { return list_; }
    // The run settings apart from the pass count, which comes from the page.
    WipeSettings& settings() { return settings_; }

  private:
    WipeSourceIndex source() const;
    void showList();

    TForm1& form_;
    Workbench& workbench_;
    Interaction& ui_;
    PageDialogs& dialogs_;
    EncryptController& encrypt_;
    WipeList list_;
    WipeSettings settings_;
};

}  // namespace sarvel
