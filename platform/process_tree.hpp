// The browser's process tree and its resident memory. WebKitGTK runs a web process per view, a
// network process and sandbox helpers between them, so the browser's real footprint is the sum
// over its own process and every descendant, not the resident size of the main process alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvela {

using ProcessId = int;

// At most this many children of one process are followed; a process with more is taken as it
// comes, the rest are not visited.
inline constexpr std::size_t kMaxChildrenPerProcess = 2048;

// What the tree walk needs to know of one process.
class ProcessTreeReader {
public:
    virtual ~ProcessTreeReader() = default;
    // The process's resident bytes, or nothing when its information cannot be read.
    virtual std::optional<uint64_t> residentBytes(ProcessId pid) const = 0;
    // The process's direct children in the order the system lists them; nothing readable gives
    // an empty list.
    virtual std::vector<ProcessId> children(ProcessId pid) const = 0;
};

// Visits `root` and every process reachable from it, depth first: each process once even if it
// is listed twice, only the first kMaxChildrenPerProcess children of a process, and no
// identifier that is 0 or negative.
void forEachProcessInTree(const ProcessTreeReader& reader, ProcessId root,
                          const std::function<void(ProcessId)>& visit);

// Sums the resident bytes over the tree; an unreadable process adds 0 (its children still count).
uint64_t processTreeResidentBytes(const ProcessTreeReader& reader, ProcessId root);

// Reads /proc: resident pages from <pid>/statm, children from <pid>/task/*/children. Kernels built
// without those child lists get the children from the parent field of every <pid>/stat instead,
// read once per reader, so a reader is meant to serve one walk.
class ProcProcessTree final : public ProcessTreeReader {
public:
    explicit ProcProcessTree(std::string procRoot = "/proc");

    std::optional<uint64_t> residentBytes(ProcessId pid) const override;
    std::vector<ProcessId> children(ProcessId pid) const override;
    // The process's command name as the kernel keeps it (at most 15 bytes); empty when unreadable.
    std::string name(ProcessId pid) const;

private:
    std::vector<ProcessId> childrenFromParentIndex(ProcessId pid) const;

    std::string root_;
    uint64_t pageSize_;
    mutable std::optional<std::multimap<ProcessId, ProcessId>> parentIndex_;
};

// The calling process's own identifier.
ProcessId ownProcessId();

// Hands the free pages of the calling process's heap back to the system. The C library keeps
// freed memory mapped for reuse; between long-lived blocks it is rarely reused whole, so a
// process that builds and drops many objects stays as large as its busiest moment. Walks the
// whole heap: a few milliseconds for a few hundred megabytes.
void returnFreeHeapToSystem();

// A tree held in memory, for tests.
class FakeProcessTree final : public ProcessTreeReader {
public:
    std::map<ProcessId, uint64_t> resident;  // a process absent here is unreadable
    std::map<ProcessId, std::vector<ProcessId>> childList;
    mutable std::vector<ProcessId> visited;  // every residentBytes query, in order

    std::optional<uint64_t> residentBytes(ProcessId pid) const override {
        visited.push_back(pid);
        auto it = resident.find(pid);
        if (it == resident.end()) return std::nullopt;
        return it->second;
    }
    std::vector<ProcessId> children(ProcessId pid) const override {
        auto it = childList.find(pid);
        return it == childList.end() ? std::vector<ProcessId>{} : it->second;
    }
};

}  // namespace morvela
