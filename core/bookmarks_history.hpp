// The user's bookmarks and the history of visited pages, each a JSON file in the support folder.
//
// Every window's store asks for its services through load(); all windows of the process get the
// same service (and so the same list) for a file, so a change made in one window is never
// dropped by another window's save. Every change rewrites the whole file atomically; nothing is
// saved at exit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/url.hpp"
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
// "$XDG_DATA_HOME/Morvela", created (0700) when missing. When it does not exist and the legacy
// folder "Kestrowane" does, the legacy folder is copied to it first (once; the copy appears
// whole or not at all).
std::string supportDirectory();
}  // namespace AppFiles

// The file format: one compact JSON array of objects with "id", "title", "url" and the date key,
// the date in seconds since 1 January 2001 UTC, forward slashes written as "\/". Decoding accepts
// any key order and both slash forms and fails as a whole on any bad element.
std::string encodeBookmarks(const std::vector<BookmarkItem>& items);
std::string encodeHistory(const std::vector<HistoryItem>& items);
std::optional<std::vector<BookmarkItem>> decodeBookmarks(const std::string& text);
std::optional<std::vector<HistoryItem>> decodeHistory(const std::string& text);

// Seconds since 1 January 2001 UTC and back, exact for every stored value.
double referenceSeconds(TimePoint t);
TimePoint fromReferenceSeconds(double seconds);

// One persistent list over one file. A file that exists but cannot be read or decoded gives an
// empty list and is moved aside ("<file>.corrupt", or a numbered name) before the first save
// replaces it, so nothing is lost.
template <class Item>
class PersistentList {
public:
    Signal<> objectWillChange;
    Published<std::vector<Item>> items{objectWillChange, {}};
    const std::string file;

protected:
    explicit PersistentList(std::string f) : file(std::move(f)) {}
    void loadFromFile();
    void save();

private:
    bool moveAsidePending_ = false;
};

class BookmarkService : public PersistentList<BookmarkItem> {
public:
    // The process's service for `file`, loaded from it when no window holds it yet.
    static std::shared_ptr<BookmarkService> load(const std::string& file);

    bool contains(const std::optional<Url>& url) const;
    // Removes the first bookmark whose address is exactly the URL's text, or adds one (title:
    // `title`, else the host, else the address) at the end; then saves.
    void toggle(const std::string& title, const Url& url);
    // Removes every bookmark with the id, keeping the others' order; then saves.
    void remove(const std::string& id);
    // Empties the list and saves.
    void clear();

private:
    using PersistentList::PersistentList;
};

class HistoryService : public PersistentList<HistoryItem> {
public:
    static constexpr std::size_t kLimit = 5000;

    static std::shared_ptr<HistoryService> load(const std::string& file);

    // Records a visit of an http(s) address, unless the newest entry is the same address less
    // than 2 seconds ago; keeps the newest 5000; saves. Gives the new entry's id, if any.
    std::optional<std::string> add(const std::string& title, const Url& url);
    // Gives the entry `id` the page's title when it arrives after the visit was recorded (WebKit
    // may announce a page's title only after the load has finished); saves.
    void retitle(const std::string& id, const std::string& title);
    // Removes every entry with the item's id; saves.
    void remove(const HistoryItem& item);
    void clear();

private:
    using PersistentList::PersistentList;
};

}  // namespace morvela
