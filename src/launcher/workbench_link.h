#pragma once
// The launcher's hold on the workbench: it asks the running workbench, through the
// workbench's single-instance channel, to minimise and later to close the ordinary way.
// A workbench that does not answer there is looked for by its window title.

#include <sys/types.h>

#include <QString>

namespace sarvel {

class WorkbenchLink {
  public:
    explicit WorkbenchLink(QString channel);

    // True when a workbench answers on the channel.
    bool answers() const;

    // After starting a workbench (pid started): waits until the workbench that will stay is
    // up and asks it to minimise. When one was already running, the copy just started hands
    // over to it and ends; the request goes to the running one after that. False when no
    // workbench answered within the time limit.
    bool minimize(pid_t started, bool wasRunning, int timeoutMilliseconds = 15000);

    // Asks the workbench to close as if the user closed its window (it may still ask
    // whether to save changes). False when none answers.
    bool close();

  private:
    QString channel_;
};

}  // namespace sarvel
