#include "core/bookmarks_history.hpp"

#include <nlohmann/json.hpp>

#include "platform/files.hpp"

namespace morvela {

namespace {

// Seconds between the Unix epoch and 1 January 2001, the reference date of the stored times.
constexpr double kReferenceDateOffset = 978307200.0;

TimePoint fromReferenceSeconds(double s) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(s + kReferenceDateOffset)));
}

template <class Item>
std::vector<Item> decodeList(const std::string& file, const char* dateKey) {
    auto text = files::readWhole(file);
    if (!text) return {};
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_array()) return {};
    std::vector<Item> out;
    for (const auto& e : doc) {
        if (!e.is_object()) return {};
        auto id = e.find("id"), title = e.find("title"), url = e.find("url"), at = e.find(dateKey);
        if (id == e.end() || title == e.end() || url == e.end() || at == e.end() ||
            !id->is_string() || !title->is_string() || !url->is_string() || !at->is_number()) {
            return {};
        }
        out.push_back(Item{id->get<std::string>(), title->get<std::string>(),
                           url->get<std::string>(), fromReferenceSeconds(at->get<double>())});
    }
    return out;
}

}  // namespace

std::string AppFiles::supportDirectory() {
    std::string dir = files::dataHome() + "/Morvela";
    files::makeDirectories(dir, 0700);
    return dir;
}

std::shared_ptr<BookmarkService> BookmarkService::load(std::string file) {
    std::shared_ptr<BookmarkService> s(new BookmarkService(std::move(file)));
    s->items = decodeList<BookmarkItem>(s->file, "addedAt");
    return s;
}

std::shared_ptr<HistoryService> HistoryService::load(std::string file) {
    std::shared_ptr<HistoryService> s(new HistoryService(std::move(file)));
    s->items = decodeList<HistoryItem>(s->file, "visitedAt");
    return s;
}

}  // namespace morvela
