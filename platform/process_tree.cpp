/*
 * Walks a process and its descendants through a reader interface, and implements that reader over
 * the text files of /proc. The walk asks the reader for children while the callback asks for
 * sizes, so a memory sum makes both queries for each process it reaches. A process can exit
 * between two of these reads, so a failed read becomes an empty optional, string or list. The one
 * thing kept between calls is the parent index, filled the first time the per-thread child lists
 * turn out to be absent.
 */
#include "platform/process_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>

namespace morvela {

void forEachProcessInTree(const ProcessTreeReader& reader, ProcessId root,
                          const std::function<void(ProcessId)>& visit) {
    std::vector<ProcessId> stack{root};
    std::set<ProcessId> visited;
    while (!stack.empty()) {
        const ProcessId pid = stack.back();
        stack.pop_back();
        // A process can be listed again, for example after it changes parent during the walk.
        // Skipping it here also ends the walk if the lists form a cycle.
        if (!visited.insert(pid).second) continue;
        visit(pid);
        const auto kids = reader.children(pid);
        const std::size_t n = std::min(kids.size(), kMaxChildrenPerProcess);
        // The last child pushed is popped first: if 1 has the children 2 and 3, the visits go 1,
        // 3, the descendants of 3, then 2.
        for (std::size_t i = 0; i < n; ++i) {
            if (kids[i] > 0) stack.push_back(kids[i]);
        }
    }
}

uint64_t processTreeResidentBytes(const ProcessTreeReader& reader, ProcessId root) {
    uint64_t total = 0;
    forEachProcessInTree(reader, root, [&](ProcessId pid) { total += reader.residentBytes(pid).value_or(0); });
    return total;
}

ProcessId ownProcessId() { return static_cast<ProcessId>(getpid()); }

void returnFreeHeapToSystem() { malloc_trim(0); }

namespace {

// On failure `error` holds the errno; it is 0 when `text` is set. children() needs it to tell an
// absent file from one that failed for another reason.
struct ReadResult {
    std::optional<std::string> text;
    int error = 0;
};

// /proc files report no size, so they are read until the end. The cap only guards against a
// file that never ends; nothing we read here comes near it.
ReadResult readProcFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {std::nullopt, errno};
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close() may overwrite errno, so it is saved first.
            const int err = errno;
            close(fd);
            return {std::nullopt, err};
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // Checked after the append, so a file past 1 MiB comes back cut off with error 0, not as a
        // failure.
        if (out.size() > (1u << 20)) break;
    }
    close(fd);
    return {std::move(out), 0};
}

std::optional<ProcessId> parseId(std::string_view s) {
    ProcessId v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "123" passes, while "12a", "self" and "" do not. A minus
    // sign is accepted here; the walk drops children that are not positive.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The numeric entries of a folder, in ascending order.
std::vector<ProcessId> numericEntries(const std::string& dir) {
    std::vector<ProcessId> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (auto id = parseId(e->d_name)) out.push_back(*id);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Whitespace-separated identifiers, appended until `out` holds the per-process maximum.
void appendIds(std::string_view text, std::vector<ProcessId>& out) {
    std::size_t i = 0;
    // `out` carries over from one thread's list to the next, so the limit covers the process as a
    // whole.
    while (i < text.size() && out.size() < kMaxChildrenPerProcess) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\n' && text[j] != '\t') ++j;
        if (j > i) {
            if (auto id = parseId(text.substr(i, j - i))) out.push_back(*id);
        }
        i = j;
    }
}

}  // namespace

// sysconf gives -1 on failure; the floor of 1 keeps that from turning into a huge unsigned page
// size.
ProcProcessTree::ProcProcessTree(std::string procRoot)
    : root_(std::move(procRoot)),
      pageSize_(static_cast<uint64_t>(std::max<long>(1, sysconf(_SC_PAGESIZE)))) {}

std::optional<uint64_t> ProcProcessTree::residentBytes(ProcessId pid) const {
    auto r = readProcFile(root_ + "/" + std::to_string(pid) + "/statm");
    if (!r.text) return std::nullopt;
    // "size resident shared text lib data dt", all in pages.
    const std::string& t = *r.text;
    // The resident count is the second field, so parsing starts after the first space: "5000 1200
    // 300" gives 1200 pages, or 4,915,200 bytes with 4096-byte pages.
    std::size_t i = t.find(' ');
    if (i == std::string::npos) return std::nullopt;
    ++i;
    uint64_t pages = 0;
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), pages);
    if (ec != std::errc() || p == t.data() + i) return std::nullopt;
    return pages * pageSize_;
}

std::string ProcProcessTree::name(ProcessId pid) const {
    auto r = readProcFile(root_ + "/" + std::to_string(pid) + "/comm");
    std::string text = r.text.value_or("");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<ProcessId> ProcProcessTree::children(ProcessId pid) const {
    const std::string taskDir = root_ + "/" + std::to_string(pid) + "/task";
    const auto threads = numericEntries(taskDir);
    std::vector<ProcessId> out;
    bool anyList = false;
    // The kernel lists a child under the thread that created it, so the main thread's list alone
    // would miss some.
    for (ProcessId tid : threads) {
        auto r = readProcFile(taskDir + "/" + std::to_string(tid) + "/children");
        // Anything but ENOENT, a successful read included, shows that the kernel has these lists.
        // The index is used only when there are threads and each file tried was missing; an exited
        // process has no threads and gives an empty list.
        if (r.error != ENOENT) anyList = true;
        if (r.text) appendIds(*r.text, out);
        if (out.size() >= kMaxChildrenPerProcess) break;
    }
    if (!threads.empty() && !anyList) return childrenFromParentIndex(pid);
    return out;
}

std::vector<ProcessId> ProcProcessTree::childrenFromParentIndex(ProcessId pid) const {
    if (!parentIndex_) {
        // Set before the scan, so even an empty result counts as built. The index is a snapshot:
        // processes started later do not appear in it.
        parentIndex_.emplace();
        for (ProcessId p : numericEntries(root_)) {
            auto r = readProcFile(root_ + "/" + std::to_string(p) + "/stat");
            if (!r.text) continue;
            // "pid (comm) state ppid ...": the command may hold spaces and parentheses, so the
            // fields are counted from the last ')'.
            const std::string& t = *r.text;
            const std::size_t paren = t.rfind(')');
            if (paren == std::string::npos || paren + 4 > t.size()) continue;
            // In "7 (a b) S 1 7" the last ')' is at offset 6, the state at 8 and the parent at 10,
            // so 7 is filed under 1.
            std::size_t i = paren + 2;                   // the state letter
            while (i < t.size() && t[i] != ' ') ++i;     // past it
            ++i;
            std::size_t j = i;
            while (j < t.size() && t[j] != ' ') ++j;
            if (auto parent = parseId(std::string_view(t).substr(i, j - i))) {
                parentIndex_->emplace(*parent, p);
            }
        }
    }
    std::vector<ProcessId> out;
    auto [b, e] = parentIndex_->equal_range(pid);
    // Equal keys keep their insertion order and the scan was ascending, so children come out in
    // ascending order.
    for (auto it = b; it != e && out.size() < kMaxChildrenPerProcess; ++it) out.push_back(it->second);
    return out;
}

}  // namespace morvela
