#include "launcher/workbench_link.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include "launcher/child_process.h"
#include "launcher/title_window.h"
#include "shell/instance_channel.h"

namespace sarvel {

WorkbenchLink::WorkbenchLink(QString channel) : channel_(std::move(channel)) {}

bool WorkbenchLink::answers() const {
    QLocalSocket probe;
    probe.connectToServer(channel_);
    const bool connected = probe.waitForConnected(1000);
    probe.abort();
    return connected;
}

bool WorkbenchLink::minimize(pid_t started, bool wasRunning, int timeoutMilliseconds) {
    const InstanceRequest request{"minimize", {}};
    QElapsedTimer clock;
    clock.start();
    bool startedRuns = ChildRunning(started);
    while (clock.elapsed() < timeoutMilliseconds) {
        startedRuns = startedRuns && ChildRunning(started);
        // While the new copy is still handing over, a request to the running one could be
        // overtaken by the hand-over, which brings the window to the front again.
        const bool settled = !wasRunning || !startedRuns;
        if (settled && SendInstanceRequest(channel_, request, 1000)) return true;
        // The copy we started has ended and nobody answers: it could not start.
        if (!startedRuns && !answers()) return MinimizeTitledWorkbench();
        QThread::msleep(100);
    }
    return SendInstanceRequest(channel_, request, 1000) || MinimizeTitledWorkbench();
}

bool WorkbenchLink::close() {
    return SendInstanceRequest(channel_, InstanceRequest{"close", {}}, 3000) ||
           CloseTitledWorkbench();
}

}  // namespace sarvel
