// The running applications of the user, as the capture monitor and the remote-desktop detector
// see them. Linux has no application registry with stable identifiers, so each process of the
// current user is presented as a record with a reverse-DNS identifier and a display name derived
// from its executable; a small alias table gives the known capture and remote-control tools the
// identifiers their vendors use elsewhere, so the detection tables work on them unchanged.
//
// Only /proc/<pid>/exe, argv[0] and comm are consulted: never the rest of the command line or
// the environment, which may hold secrets.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvela {

struct RunningApplication {
    pid_t pid = 0;
    std::string identifier;   // empty when none could be derived
    std::string name;         // empty when none could be derived
    bool terminated = false;  // a zombie: exited, not yet reaped
    bool operator==(const RunningApplication&) const = default;
};

// The identifier and name a process with this executable file name is presented under: the
// alias table's entry, or the file name itself for both.
struct ApplicationIdentity {
    std::string identifier;
    std::string name;
};
ApplicationIdentity identityForExecutable(std::string_view executableFileName);

// True for executables that are never presented (screensaver daemons, whose names would match
// the remote-desktop needle "screens" for as long as the session runs).
bool isHiddenExecutable(std::string_view executableFileName);

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // The current user's processes, in ascending process-id order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    // The browser's own process.
    virtual pid_t ownPid() const = 0;
};

// Reads /proc (or a tree laid out like it, for tests). Presents the processes whose real user id
// is `uid`; kernel threads are left out; zombies are presented as terminated.
class ProcProcessList final : public ProcessList {
public:
    explicit ProcProcessList(std::string root = "/proc");
    ProcProcessList(std::string root, uid_t uid, pid_t ownPid);

    std::vector<RunningApplication> runningApplications() const override;
    pid_t ownPid() const override { return ownPid_; }

    // One process's record, or nothing when it is not presented (another user's, a kernel
    // thread, a hidden executable, or gone).
    std::optional<RunningApplication> read(pid_t pid) const;

private:
    std::string root_;
    uid_t uid_;
    pid_t ownPid_;
};

// An in-memory list for tests.
class FakeProcessList final : public ProcessList {
public:
    std::vector<RunningApplication> applications;
    pid_t own = 1;

    std::vector<RunningApplication> runningApplications() const override { return applications; }
    pid_t ownPid() const override { return own; }
};

// The process-wide list: /proc unless something else was installed (tests install a fake).
ProcessList& processList();
std::shared_ptr<ProcessList> sharedProcessList();
void setProcessList(std::shared_ptr<ProcessList> list);

}  // namespace morvela
