// The running processes, as the capture monitor and the remote-desktop detector see them. Linux
// has no application registry with stable identifiers, so each process is presented as a record
// with an identifier (the Flatpak application id, the snap name, or else the executable's file
// name) and the names it is known by.
//
// Of the user's own processes only the executable link, argv[0], the kernel's short name, the
// Flatpak sandbox's application record and (for one question, below) the open sockets are
// consulted: never the rest of the command line or the environment, which may hold secrets. Of
// other users' processes only what any user may list: the owner, the state and the short name.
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
    std::string identifier;   // Flatpak id, snap name or executable file name; may be empty
    std::string name;         // the executable's file name; may be empty
    bool terminated = false;  // a zombie: exited, not yet reaped
    // The kernel's name of the process (comm): the file name the program was started from, cut
    // to 15 bytes. Scripts are known by it (their executable is the interpreter).
    std::string shortName;
    // Another user's process: only `shortName` is known, and `identifier` and `name` repeat it.
    bool otherUser = false;
    bool operator==(const RunningApplication&) const = default;
};

// How many bytes of a name the kernel keeps as a process's short name.
inline constexpr std::size_t kShortNameLength = 15;

enum class ProcessOwners { user, everyone };

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // The processes of the current user (or of every user), in ascending process-id order.
    virtual std::vector<RunningApplication> runningApplications(ProcessOwners owners) const = 0;
    std::vector<RunningApplication> runningApplications() const {
        return runningApplications(ProcessOwners::user);
    }
    // The browser's own process.
    virtual pid_t ownPid() const = 0;
    // Whether one of the user's own processes holds an established TCP connection (a server
    // that is serving someone, as opposed to one that only listens). Always false for another
    // user's process: its sockets are not ours to look at.
    virtual bool holdsConnection(pid_t pid) const = 0;
};

// Reads /proc (or a tree laid out like it, for tests). The user is `uid`; kernel threads are
// left out; zombies are presented as terminated.
class ProcProcessList final : public ProcessList {
public:
    explicit ProcProcessList(std::string root = "/proc");
    ProcProcessList(std::string root, uid_t uid, pid_t ownPid);

    using ProcessList::runningApplications;
    std::vector<RunningApplication> runningApplications(ProcessOwners owners) const override;
    pid_t ownPid() const override { return ownPid_; }
    bool holdsConnection(pid_t pid) const override;

    // One process's record, or nothing when it is not presented (another user's when only the
    // user's are asked for, a kernel thread, or gone).
    std::optional<RunningApplication> read(pid_t pid,
                                           ProcessOwners owners = ProcessOwners::user) const;

private:
    std::string root_;
    uid_t uid_;
    pid_t ownPid_;
};

// An in-memory list for tests.
class FakeProcessList final : public ProcessList {
public:
    std::vector<RunningApplication> applications;
    std::vector<pid_t> connected;  // processes that hold an established connection
    pid_t own = 1;

    using ProcessList::runningApplications;
    std::vector<RunningApplication> runningApplications(ProcessOwners owners) const override;
    pid_t ownPid() const override { return own; }
    bool holdsConnection(pid_t pid) const override;
};

// The process-wide list: /proc unless something else was installed (tests install a fake).
ProcessList& processList();
std::shared_ptr<ProcessList> sharedProcessList();
void setProcessList(std::shared_ptr<ProcessList> list);

}  // namespace morvela
