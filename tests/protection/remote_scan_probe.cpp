// Prints what the remote-desktop detector of a browser running as this user sees: its user id,
// then one line per process that is a known remote tool ("<pid>\t<tool>\t<details>"). The
// process-list tests run it under an unprivileged user id.
#include <unistd.h>

#include <cstdio>

#include "platform/process_list.hpp"
#include "protection/remote_desktop_detector.hpp"

int main() {
    using namespace morvela;
    ProcProcessList processes;
    std::printf("uid %u\n", static_cast<unsigned>(::getuid()));
    for (const auto& app : processes.runningApplications(ProcessOwners::everyone)) {
        const auto status = RemoteDesktopDetector::evaluate(app, processes);
        if (status.isDetected) {
            std::printf("%d\t%s\t%s\n", static_cast<int>(app.pid), status.tool.c_str(),
                        status.details.c_str());
        }
    }
    return 0;
}
