#include "core/bookmarks_history.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "platform/system.hpp"

namespace morvela {

namespace {

// Seconds between the Unix epoch and 1 January 2001, the reference date of the stored times.
constexpr int64_t kReferenceDateOffset = 978307200;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

// ----- writing -----------------------------------------------------------------------------

// Strings as the platform's standard JSON encoder writes them: quotes, backslashes and forward
// slashes escaped, control characters as short escapes or \u00xx, everything else verbatim.
void appendString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// The shortest plain decimal that reads back as the same double ("721234567" for a whole
// number, never an exponent).
void appendNumber(std::string& out, double d) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

template <class Item>
std::string encodeList(const std::vector<Item>& items, const char* dateKey,
                       TimePoint Item::*date) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":";
        appendString(out, item.id);
        out += ",\"title\":";
        appendString(out, item.title);
        out += ",\"url\":";
        appendString(out, item.url);
        out += ",\"";
        out += dateKey;
        out += "\":";
        appendNumber(out, referenceSeconds(item.*date));
        out += '}';
    }
    out += ']';
    return out;
}

// ----- reading -----------------------------------------------------------------------------

// The clock counts nanoseconds in 64 bits (about 292 years either side of 1970): dates further
// than about 250 years from 2001 cannot be held, and a file that claims one is damaged.
constexpr double kLargestStoredSeconds = 8e9;

template <class Item>
std::optional<std::vector<Item>> decodeList(const std::string& text, const char* dateKey) {
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_array()) return std::nullopt;
    std::vector<Item> out;
    out.reserve(doc.size());
    for (const auto& e : doc) {
        if (!e.is_object()) return std::nullopt;
        auto id = e.find("id"), title = e.find("title"), url = e.find("url"), at = e.find(dateKey);
        if (id == e.end() || title == e.end() || url == e.end() || at == e.end() ||
            !id->is_string() || !title->is_string() || !url->is_string() || !at->is_number()) {
            return std::nullopt;
        }
        auto uuid = canonicalUUID(id->get<std::string>());
        const double seconds = at->get<double>();
        if (!uuid || !std::isfinite(seconds) || std::fabs(seconds) > kLargestStoredSeconds) {
            return std::nullopt;
        }
        out.push_back(Item{*uuid, title->get<std::string>(), url->get<std::string>(),
                           fromReferenceSeconds(seconds)});
    }
    return out;
}

template <class Item>
std::optional<std::vector<Item>> decodeItems(const std::string& text);
template <>
std::optional<std::vector<BookmarkItem>> decodeItems(const std::string& t) { return decodeBookmarks(t); }
template <>
std::optional<std::vector<HistoryItem>> decodeItems(const std::string& t) { return decodeHistory(t); }

std::string encodeItems(const std::vector<BookmarkItem>& v) { return encodeBookmarks(v); }
std::string encodeItems(const std::vector<HistoryItem>& v) { return encodeHistory(v); }

// One service per file for the whole process; it lives while some window holds it.
template <class Service>
std::shared_ptr<Service> sharedService(const std::string& file,
                                       std::shared_ptr<Service> (*make)(const std::string&)) {
    static std::map<std::string, std::weak_ptr<Service>> registry;
    if (auto existing = registry[file].lock()) return existing;
    auto fresh = make(file);
    registry[file] = fresh;
    return fresh;
}

void copyLegacyFolder(const std::string& legacy, const std::string& target) {
    namespace fs = std::filesystem;
    // Copy into a temporary sibling and rename it into place, so an interrupted copy never
    // leaves a half-filled folder that would stop the migration from being tried again.
    const std::string staging = target + ".migrating";
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::copy(legacy, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(staging, ec);
        return;
    }
    for (auto it = fs::recursive_directory_iterator(staging, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        ::chmod(it->path().c_str(), it->is_directory(ec) ? 0700 : 0600);
    }
    ::chmod(staging.c_str(), 0700);
    if (std::rename(staging.c_str(), target.c_str()) != 0) fs::remove_all(staging, ec);
}

}  // namespace

double referenceSeconds(TimePoint t) {
    // Whole seconds and the nanosecond remainder apart: a double cannot hold the nanosecond
    // count since 1970 exactly, but it can hold both parts, and the sum rounds to the value the
    // file held.
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    int64_t secs = ns / kNanosPerSecond;
    int64_t rem = ns % kNanosPerSecond;
    if (rem < 0) {
        rem += kNanosPerSecond;
        secs -= 1;
    }
    return static_cast<double>(secs - kReferenceDateOffset) +
           static_cast<double>(rem) / static_cast<double>(kNanosPerSecond);
}

TimePoint fromReferenceSeconds(double seconds) {
    const double whole = std::floor(seconds);
    int64_t nanos = std::llround((seconds - whole) * static_cast<double>(kNanosPerSecond));
    int64_t secs = static_cast<int64_t>(whole) + kReferenceDateOffset;
    if (nanos >= kNanosPerSecond) {
        nanos -= kNanosPerSecond;
        secs += 1;
    }
    return TimePoint(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos)));
}

std::string encodeBookmarks(const std::vector<BookmarkItem>& items) {
    return encodeList(items, "addedAt", &BookmarkItem::addedAt);
}
std::string encodeHistory(const std::vector<HistoryItem>& items) {
    return encodeList(items, "visitedAt", &HistoryItem::visitedAt);
}
std::optional<std::vector<BookmarkItem>> decodeBookmarks(const std::string& text) {
    return decodeList<BookmarkItem>(text, "addedAt");
}
std::optional<std::vector<HistoryItem>> decodeHistory(const std::string& text) {
    return decodeList<HistoryItem>(text, "visitedAt");
}

std::string AppFiles::supportDirectory() {
    const std::string base = files::dataHome();
    const std::string dir = base + "/Morvela";
    const std::string legacy = base + "/Kestrowane";
    if (!files::exists(dir) && files::exists(legacy)) copyLegacyFolder(legacy, dir);
    files::makeDirectories(dir, 0700);
    return dir;
}

// ----- PersistentList ----------------------------------------------------------------------

template <class Item>
void PersistentList<Item>::loadFromFile() {
    if (!files::exists(file)) return;
    std::optional<std::vector<Item>> decoded;
    if (auto text = files::readWhole(file)) decoded = decodeItems<Item>(*text);
    if (decoded) {
        items = std::move(*decoded);
    } else {
        moveAsidePending_ = true;
    }
}

template <class Item>
void PersistentList<Item>::save() {
    if (moveAsidePending_) {
        // Keep what could not be read; if it cannot be moved, do not overwrite it either.
        if (!files::moveAside(file)) return;
        moveAsidePending_ = false;
    }
    files::writeAtomically(file, encodeItems(items.get()), 0600);
}

template class PersistentList<BookmarkItem>;
template class PersistentList<HistoryItem>;

// ----- BookmarkService ---------------------------------------------------------------------

std::shared_ptr<BookmarkService> BookmarkService::load(const std::string& file) {
    return sharedService<BookmarkService>(file, [](const std::string& f) {
        std::shared_ptr<BookmarkService> s(new BookmarkService(f));
        s->loadFromFile();
        return s;
    });
}

bool BookmarkService::contains(const std::optional<Url>& url) const {
    if (!url) return false;
    for (const auto& b : items.get()) {
        if (b.url == url->absoluteString()) return true;
    }
    return false;
}

void BookmarkService::toggle(const std::string& title, const Url& url) {
    const std::string address = url.absoluteString();
    const auto& list = items.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].url == address) {
            items.modify([&](auto& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(i)); });
            save();
            return;
        }
    }
    std::string label = title;
    if (label.empty()) label = url.host();
    if (label.empty()) label = address;
    items.modify([&](auto& l) {
        l.push_back(BookmarkItem{newUUID(), label, address, mainScheduler().now()});
    });
    save();
}

void BookmarkService::remove(const std::string& id) {
    const std::string key = id;  // `id` may live in the list that is about to shift
    items.modify([&](auto& l) { std::erase_if(l, [&](const BookmarkItem& b) { return b.id == key; }); });
    save();
}

void BookmarkService::clear() {
    items = std::vector<BookmarkItem>{};
    save();
}

// ----- HistoryService ----------------------------------------------------------------------

std::shared_ptr<HistoryService> HistoryService::load(const std::string& file) {
    return sharedService<HistoryService>(file, [](const std::string& f) {
        std::shared_ptr<HistoryService> s(new HistoryService(f));
        s->loadFromFile();
        return s;
    });
}

std::optional<std::string> HistoryService::add(const std::string& title, const Url& url) {
    if (!isWebURL(url)) return std::nullopt;
    const std::string address = url.absoluteString();
    const TimePoint now = mainScheduler().now();
    if (!items->empty()) {
        const auto& newest = items->front();
        // A negative interval (the clock went back) is also "less than 2 seconds".
        if (newest.url == address && now - newest.visitedAt < std::chrono::seconds(2)) return std::nullopt;
    }
    HistoryItem item{newUUID(), title.empty() ? address : title, address, now};
    items.modify([&](auto& l) {
        l.insert(l.begin(), item);
        if (l.size() > kLimit) l.resize(kLimit);
    });
    save();
    return item.id;
}

void HistoryService::retitle(const std::string& id, const std::string& title) {
    const auto& list = items.get();
    auto it = std::find_if(list.begin(), list.end(), [&](const HistoryItem& h) { return h.id == id; });
    if (it == list.end() || title.empty() || it->title == title) return;
    const auto index = static_cast<std::size_t>(it - list.begin());
    items.modify([&](auto& l) { l[index].title = title; });
    save();
}

void HistoryService::remove(const HistoryItem& item) {
    // Copied first: `item` may be an element of the list that is about to shift.
    const std::string id = item.id;
    items.modify([&](auto& l) { std::erase_if(l, [&](const HistoryItem& h) { return h.id == id; }); });
    save();
}

void HistoryService::clear() {
    items = std::vector<HistoryItem>{};
    save();
}

}  // namespace morvela
