// The downloads of one window's running session, kept in memory only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

enum class DownloadState { inProgress, finished, failed, cancelled };

struct DownloadItem {
    std::string id;
    std::string fileName;
    std::string destination;
    DownloadState state = DownloadState::inProgress;
    double progress = 0.0;
    std::string error;
    TimePoint timestamp;
    bool operator==(const DownloadItem&) const = default;
};

class DownloadService {
public:
    static std::shared_ptr<DownloadService> create() {
        return std::shared_ptr<DownloadService>(new DownloadService());
    }

    Signal<> objectWillChange;
    Published<std::vector<DownloadItem>> items{objectWillChange, {}};

private:
    DownloadService() = default;
};

}  // namespace morvela
