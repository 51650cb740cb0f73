// The user's bookmarks and the history of visited pages, each a JSON file in the support folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/observable.hpp"
#include "platform/scheduler.hpp"

namespace morvela {

struct BookmarkItem {
    std::string id;  // upper-case canonical UUID
    std::string title;
    std::string url;
    TimePoint addedAt;
    bool operator==(const BookmarkItem&) const = default;
};

struct HistoryItem {
    std::string id;
    std::string title;
    std::string url;
    TimePoint visitedAt;
    bool operator==(const HistoryItem&) const = default;
};

namespace AppFiles {
// "$XDG_DATA_HOME/Morvela", created (0700) when missing.
std::string supportDirectory();
}  // namespace AppFiles

class BookmarkService {
public:
    // A service over `file`, loaded from it: a missing or undecodable file gives an empty list.
    static std::shared_ptr<BookmarkService> load(std::string file);

    Signal<> objectWillChange;
    Published<std::vector<BookmarkItem>> items{objectWillChange, {}};
    const std::string file;

private:
    explicit BookmarkService(std::string f) : file(std::move(f)) {}
};

class HistoryService {
public:
    static std::shared_ptr<HistoryService> load(std::string file);

    Signal<> objectWillChange;
    Published<std::vector<HistoryItem>> items{objectWillChange, {}};
    const std::string file;

private:
    explicit HistoryService(std::string f) : file(std::move(f)) {}
};

}  // namespace morvela
