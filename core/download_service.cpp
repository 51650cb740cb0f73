/*
 * Tracks downloads from the moment a target path is chosen until their end is reported.
 * registerDownload() cleans the suggested name, numbers it until isFree() accepts it, and puts a
 * new entry at the front of items. Two maps share the platform object's address as key: one holds
 * the keeper alive, the other leads to the entry's id. finish() clears both and then looks the
 * entry up by id, since positions shift whenever a newer download is inserted.
 */
#include "core/download_service.hpp"

#include <glib.h>

#include <algorithm>

#include "core/app_language.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"

namespace morvela {

std::string_view rawValue(DownloadState s) {
    switch (s) {
        case DownloadState::inProgress: return "inProgress";
        case DownloadState::finished: return "finished";
        case DownloadState::failed: return "failed";
        case DownloadState::cancelled: return "cancelled";
    }
    return "inProgress";
}

std::string label(DownloadState s, const std::string& language) {
    switch (s) {
        case DownloadState::inProgress: return tr(language, "Downloading…", "Загрузка…");
        case DownloadState::finished: return tr(language, "Finished", "Завершено");
        case DownloadState::failed: return tr(language, "Failed", "Ошибка");
        case DownloadState::cancelled: return tr(language, "Cancelled", "Отменено");
    }
    return {};
}

std::string DownloadService::safeFileName(const std::string& suggested) {
    std::string name = suggested;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // Only the last path component survives: "../docs/a.txt" becomes "a.txt". A lone "/" leaves an
    // empty name, which ends as "Download" below.
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);

    std::string clean;
    // Given an explicit length, g_utf8_validate also rejects embedded zero bytes, so the loop that
    // stops at the first zero still covers the whole name.
    if (g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) {
        for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
            if (g_unichar_iscntrl(g_utf8_get_char(p))) continue;
            clean.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    } else {
        // A name that is not valid UTF-8 is filtered byte by byte. The unsigned type matters:
        // bytes from 0x80 up count as large values here and are kept.
        for (unsigned char c : name) {
            if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
        }
    }
    if (clean.empty() || clean == "." || clean == "..") return "Download";
    return clean;
}

bool DownloadService::isFree(const std::string& path) const {
    // files::exists uses lstat: a dangling symbolic link is not free either.
    if (files::exists(path)) return false;
    // A running download may not have created its file yet, so its destination counts as taken
    // even when the disk shows nothing there.
    return std::none_of(items->begin(), items->end(), [&](const DownloadItem& i) {
        return i.state == DownloadState::inProgress && i.destination == path;
    });
}

std::string DownloadService::registerDownload(DownloadID download, const std::string& suggestedName,
                                              std::shared_ptr<void> keeper,
                                              const std::string& folderOverride) {
    delegateKeepers_[download] = std::move(keeper);
    const std::string folder =
        folderOverride.empty() ? files::downloadsDirectory() : folderOverride;
    files::makeDirectories(folder, 0700);

    const std::string name = safeFileName(suggestedName);
    std::string base = name;
    std::string extension;
    // The extension is what follows the last dot; a leading dot (".profile") starts no extension.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot != 0 && dot + 1 < name.size()) {
        // "archive.tar.gz" splits into "archive.tar" and "gz", so its second copy is named
        // "archive.tar 2.gz". "notes." has nothing after the dot and stays whole.
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }

    std::string candidate = folder + "/" + name;
    for (long counter = 2; !isFree(candidate); ++counter) {
        candidate = folder + "/" + base + " " + std::to_string(counter) +
                    (extension.empty() ? "" : "." + extension);
    }

    DownloadItem item;
    item.id = newUUID();
    item.fileName = candidate.substr(candidate.rfind('/') + 1);
    item.destination = candidate;
    item.timestamp = mainScheduler().now();
    items.modify([&](auto& l) { l.insert(l.begin(), item); });
    indexByObject_[download] = item.id;
    return candidate;
}

void DownloadService::finish(DownloadID download, const std::optional<std::string>& error) {
    // The keeper is released first, so this happens even when no entry is found for the download.
    delegateKeepers_.erase(download);
    auto it = indexByObject_.find(download);
    if (it == indexByObject_.end()) return;
    const std::string id = it->second;
    indexByObject_.erase(it);

    const auto& list = items.get();
    auto pos = std::find_if(list.begin(), list.end(), [&](const DownloadItem& i) { return i.id == id; });
    if (pos == list.end()) return;
    const auto index = static_cast<std::size_t>(pos - list.begin());
    items.modify([&](auto& l) { l[index].state = error ? DownloadState::failed : DownloadState::finished; });
    if (!error) items.modify([&](auto& l) { l[index].progress = 1.0; });
    items.modify([&](auto& l) { l[index].error = error; });
}

void DownloadService::clearFinished() {
    // Running entries stay, so a later finish() can still find them by id.
    items.modify([](auto& l) {
        std::erase_if(l, [](const DownloadItem& i) { return i.state != DownloadState::inProgress; });
    });
}

bool DownloadService::hasDownloadInProgress() const {
    return std::any_of(items->begin(), items->end(),
                       [](const DownloadItem& i) { return i.state == DownloadState::inProgress; });
}

}  // namespace morvela
