// The downloads of one window's running session, kept in memory only.
//
// The web engine registers every download when WebKit asks where to put it; the service picks a
// free name in the user's Downloads folder and keeps the engine (and with it the web view) alive
// until the download reports its end.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

enum class DownloadState { inProgress, finished, failed, cancelled };

std::string_view rawValue(DownloadState s);
// "Downloading…", "Finished", "Failed", "Cancelled" (Russian for exactly "ru").
std::string label(DownloadState s, const std::string& language);

struct DownloadItem {
    std::string id;
    std::string fileName;
    std::string destination;  // absolute path of the chosen file
    DownloadState state = DownloadState::inProgress;
    double progress = 0.0;
    std::optional<std::string> error;
    TimePoint timestamp;
    bool operator==(const DownloadItem&) const = default;
};

class DownloadService {
public:
    // Identity of a running platform download (the address of its object).
    using DownloadID = const void*;

    static std::shared_ptr<DownloadService> create() {
        return std::shared_ptr<DownloadService>(new DownloadService());
    }

    Signal<> objectWillChange;
    Published<std::vector<DownloadItem>> items{objectWillChange, {}};

    // Adds an in-progress entry and returns its file path: the first free name among
    // "<safe name>", "<base> 2.<ext>", "<base> 3.<ext>", ... in `folder` (the user's Downloads
    // folder when empty, created if missing). A name is free when nothing exists at it (not even
    // a dangling link) and no running download was given it. `keeper` stays alive until finish.
    std::string registerDownload(DownloadID download, const std::string& suggestedName,
                                 std::shared_ptr<void> keeper, const std::string& folder = {});
    // Marks the download's entry finished (progress 1) or failed with `error` (progress kept).
    // Unknown downloads, and a second report for the same download, are ignored.
    void finish(DownloadID download, const std::optional<std::string>& error);
    // Removes every entry that is no longer in progress; files stay on disk.
    void clearFinished();
    bool hasDownloadInProgress() const;

    // The last path component of `suggested` without control characters; "Download" when that
    // leaves nothing, "." or "..".
    static std::string safeFileName(const std::string& suggested);

private:
    DownloadService() = default;
    bool isFree(const std::string& path) const;

    std::map<DownloadID, std::string> indexByObject_;
    std::map<DownloadID, std::shared_ptr<void>> delegateKeepers_;
};

}  // namespace morvela
