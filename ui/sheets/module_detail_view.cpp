/*
 * Renders one module's result into a sheet: a header, a coverage line and a scrolling column of
 * titled frames. update() gathers the language, the active tab's result and its transmissions for
 * show(), which compares them with what was drawn last and, if something differs, redraws the
 * header and rebuilds the frames from nothing. Frames and their contents have separate owners,
 * groups_ and owned_, which clearGroups() empties together. The free functions build the texts
 * from plain values and touch no widget.
 */
#include "ui/sheets/module_detail_view.hpp"

#include <gtkmm/progressbar.h>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "core/app_language.hpp"
#include "ui/window/browser_view.hpp"
#include "ui/window/style.hpp"
#include "ui/window/ui_text.hpp"

namespace morvela {

std::string detailHeadline(SecurityModule module, const ModuleResult& result,
                           const std::string& language) {
    // For surveillance a tracker count wins over a percent: 12 requests and 40 percent give "12
    // requests". The test is for presence, not value, so a count of 0 still gives "0 requests".
    if (module == SecurityModule::surveillance && result.trackerRequestCount) {
        const std::string n = std::to_string(*result.trackerRequestCount);
        return isRussian(language) ? "Запросов: " + n : n + " requests";
    }
    if (result.percent) return ui::percentText(*result.percent);
    return {};
}

std::string groupedNumber(long value, const std::string& language) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(isRussian(language) ? "ru" : "en"), status));
    // ICU reports failure through status instead of throwing. The fallback is the ungrouped
    // digits, 12000 rather than 12,000.
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString out;
    format->format(static_cast<int64_t>(value), out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> aiCoverageLine(SecurityModule module, const ModuleResult& result,
                                          const std::string& language) {
    // Both counts are needed: a result that has just one of them gets no line.
    if (!isAIAnalysis(module) || !result.sourceCharacterCount || !result.analyzedCharacterCount) {
        return std::nullopt;
    }
    const std::string s = groupedNumber(*result.sourceCharacterCount, language);
    // Equal counts mean the whole text was read. With 12000 source and 6000 analyzed characters
    // the sample wording below is used: "6,000 of 12,000".
    if (*result.sourceCharacterCount == *result.analyzedCharacterCount) {
        return isRussian(language) ? "Проанализировано полностью: " + s + " символов"
                                   : "Analyzed in full: " + s + " characters";
    }
    const std::string a = groupedNumber(*result.analyzedCharacterCount, language);
    return isRussian(language)
               ? "Проанализирована выборка: " + a + " из " + s + " символов (начало, середина и конец)"
               : "Analyzed sample: " + a + " of " + s + " characters (beginning, middle and end)";
}

std::string transmissionCountLine(const std::vector<TelemetryTransmission>& transmissions,
                                  const std::string& language) {
    const auto total = transmissions.size();
    // The second number is part of the first, not an addition to it: five transmissions, two of
    // them after a refusal, read as 5 and 2.
    const auto denied = std::count_if(transmissions.begin(), transmissions.end(),
                                      [](const auto& t) { return t.transmittedAfterConsentDenial; });
    const std::string t = std::to_string(total), d = std::to_string(denied);
    return isRussian(language) ? "Запросов трекеров: " + t + "; после отказа от cookies: " + d + "."
                               : "Tracker requests captured: " + t + "; after cookie refusal: " + d + ".";
}

ModuleDetailView::ModuleDetailView(SecurityModule module) : module_(module), footer_(*this) {
    set_spacing(16);
    set_margin(22);

    dot_.add_css_class("morvela-dot-large");
    dot_.set_size_request(16, 16);
    dot_.set_valign(Gtk::Align::CENTER);
    titleLabel_.add_css_class("morvela-sheet-title");
    titleLabel_.set_use_markup(false);
    titleLabel_.set_wrap(true);
    titleLabel_.set_xalign(0);
    spacer_.set_hexpand(true);
    headline_.add_css_class("morvela-sheet-number");
    headline_.set_use_markup(false);
    header_.append(dot_);
    header_.append(titleLabel_);
    header_.append(spacer_);
    header_.append(headline_);

    coverage_.add_css_class("morvela-caption");
    coverage_.add_css_class("dim-label");
    coverage_.set_xalign(0);
    coverage_.set_wrap(true);
    coverage_.set_use_markup(false);

    // With sideways scrolling off, long lines have to wrap. The vertical expand gives the groups
    // the spare height and so keeps the footer at the bottom.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    scroller_.set_child(groupsBox_);

    append(header_);
    append(divider_);
    append(coverage_);
    append(scroller_);
    append(footer_);
}

std::string ModuleDetailView::title(const std::string& language) const {
    return fullLabel(module_, language);
}

void ModuleDetailView::update(BrowserView& view) {
    const std::string language = view.language();
    auto tab = view.store()->activeTab();
    // This value stands when there is no active tab or the tab has no entry for this module, so
    // the sheet then shows a pending result.
    ModuleResult result = ModuleResult::emptyPending();
    std::vector<TelemetryTransmission> transmissions;
    if (tab) {
        const auto& modules = tab->analysis->modules;
        if (auto it = modules.find(module_); it != modules.end()) result = it->second;
        transmissions = tab->transmissions.get();
    }
    show(language, result, transmissions);
}

void ModuleDetailView::clearGroups() {
    // The frames leave the box and are destroyed before owned_ frees the widgets inside them, so
    // no frame is left holding a deleted child.
    for (auto& g : groups_) groupsBox_.remove(*g.frame);
    groups_.clear();
    owned_.clear();
}

// The frame goes to groups_ and its managed title label goes with it, but content stays the
// caller's, which must already hold it in owned_. The group starts without lines; the caller fills
// them through groups_.back() right afterwards.
Gtk::Frame* ModuleDetailView::addGroup(const std::string& title, Gtk::Widget& content) {
    auto frame = std::make_unique<Gtk::Frame>();
    auto* label = new Gtk::Label(title);
    label->set_use_markup(false);
    label->add_css_class("heading");
    frame->set_label_widget(*Gtk::manage(label));
    content.set_margin(4);
    frame->set_child(content);
    groupsBox_.append(*frame);
    groups_.push_back(Group{title, {}, std::move(frame)});
    return groups_.back().frame.get();
}

void ModuleDetailView::show(const std::string& language, const ModuleResult& result,
                            const std::vector<TelemetryTransmission>& transmissions) {
    const auto denied = static_cast<std::size_t>(
        std::count_if(transmissions.begin(), transmissions.end(),
                      [](const auto& t) { return t.transmittedAfterConsentDenial; }));
    // The two totals stand for the whole list, since nothing else of it is drawn: different
    // entries that again make 5 with 2 after a refusal count as unchanged.
    const std::pair<std::size_t, std::size_t> counts{transmissions.size(), denied};
    // The window redraws often; rebuild only what changed so the sheet does not flicker.
    if (shownResult_ && *shownResult_ == result && shownLanguage_ == language && shownCounts_ == counts) {
        footer_.update(language);
        return;
    }
    shownResult_ = result;
    shownLanguage_ = language;
    shownCounts_ = counts;

    // status_ starts as pending, so without statusSet_ a first pending result would look unchanged
    // and the dot would get no class. The old class names come from status_, so they must be
    // removed before it is overwritten.
    if (!statusSet_ || status_ != result.status) {
        dot_.remove_css_class(ui::statusClass(status_));
        headline_.remove_css_class("text-" + ui::statusClass(status_));
        status_ = result.status;
        statusSet_ = true;
        dot_.add_css_class(ui::statusClass(status_));
        headline_.add_css_class("text-" + ui::statusClass(status_));
    }
    titleLabel_.set_text(fullLabel(module_, language));
    const std::string headline = detailHeadline(module_, result, language);
    headline_.set_text(headline);
    headline_.set_visible(!headline.empty());
    const auto coverage = aiCoverageLine(module_, result, language);
    coverage_.set_visible(coverage.has_value());
    coverage_.set_text(coverage.value_or(""));

    clearGroups();
    // The label is not managed, so owned_ has to take it. The text is also copied into the group's
    // lines, because groupLines() reads those and not the widgets.
    auto textGroup = [&](const std::string& title, const std::string& text) {
        auto* label = new Gtk::Label(text);
        label->set_use_markup(false);
        label->set_wrap(true);
        label->set_xalign(0);
        label->set_hexpand(true);
        owned_.emplace_back(label);
        addGroup(title, *label);
        groups_.back().lines = {text};
    };
    // owned_ holds the box, while the managed labels go with it. The bulleted text is built twice
    // and must stay the same in both places for groupLines() to match the screen.
    auto stringList = [&](const std::string& title, const std::vector<std::string>& items) {
        auto* box = new Gtk::Box(Gtk::Orientation::VERTICAL, 5);
        owned_.emplace_back(box);
        std::vector<std::string> lines;
        for (const auto& item : items) {
            auto* line = Gtk::manage(new Gtk::Label("• " + item));
            line->set_use_markup(false);
            line->set_wrap(true);
            line->set_xalign(0);
            box->append(*line);
            lines.push_back("• " + item);
        }
        addGroup(title, *box);
        groups_.back().lines = lines;
    };
    auto metric = [&](Gtk::Box& into, const std::string& title, int value, const char* tint,
                      std::vector<std::string>& lines) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::Orientation::HORIZONTAL, 6));
        auto* name = Gtk::manage(new Gtk::Label(title));
        name->set_size_request(130, -1);
        name->set_xalign(0);
        auto* bar = Gtk::manage(new Gtk::ProgressBar());
        // The limit applies to the bar, not to the number beside it: 45 gives 0.45, while 140
        // gives a full bar and still reaches percentText() as 140.
        bar->set_fraction(std::clamp(static_cast<double>(value) / 100.0, 0.0, 1.0));
        bar->set_hexpand(true);
        bar->set_valign(Gtk::Align::CENTER);
        bar->add_css_class(tint);
        auto* number = Gtk::manage(new Gtk::Label(ui::percentText(value)));
        number->set_size_request(44, -1);
        number->set_xalign(1);
        number->add_css_class("morvela-tnum");
        row->append(*name);
        row->append(*bar);
        row->append(*number);
        into.append(*row);
        lines.push_back(title + " " + ui::percentText(value));
    };

    if (!result.summary.empty()) textGroup(ui::text(language, "Summary"), result.summary);
    // The fully-AI share decides whether the group appears, and missing shares are then drawn as
    // 0. A value of 70 alone gives 70, 0 and 0; a hybrid share alone gives no group.
    if (result.fullyAiPercent) {
        auto* box = new Gtk::Box(Gtk::Orientation::VERTICAL, 6);
        owned_.emplace_back(box);
        std::vector<std::string> lines;
        metric(*box, tr(language, "Fully AI", "Полностью ИИ"), *result.fullyAiPercent, "tint-red", lines);
        metric(*box, tr(language, "Hybrid / AI edited", "Гибрид / правка ИИ"),
               result.hybridPercent.value_or(0), "tint-orange", lines);
        metric(*box, tr(language, "Human", "Человек"), result.humanPercent.value_or(0), "tint-green", lines);
        addGroup(ui::text(language, "Stylometric probabilities"), *box);
        groups_.back().lines = lines;
    }
    if (!result.reasons.empty()) stringList(tr(language, "Reasons", "Причины"), result.reasons);
    if (!result.findings.empty()) stringList(tr(language, "Findings", "Наблюдения"), result.findings);
    if (!result.advice.empty()) textGroup(ui::text(language, "Advice"), result.advice);
    if (module_ == SecurityModule::surveillance && !transmissions.empty()) {
        textGroup(ui::text(language, "Live transmissions"), transmissionCountLine(transmissions, language));
    }
    footer_.update(language);
}

std::vector<std::string> ModuleDetailView::groupTitles() const {
    std::vector<std::string> out;
    for (const auto& g : groups_) out.push_back(g.title);
    return out;
}

std::vector<std::string> ModuleDetailView::groupLines(const std::string& title) const {
    // Stored titles are already translated, so the search must use the language drawn last. The
    // first match wins, and an unknown title gives an empty list.
    for (const auto& g : groups_) {
        if (g.title == title) return g.lines;
    }
    return {};
}

}  // namespace morvela
