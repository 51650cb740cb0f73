// The browser window under a display: composition, tabs, web content, start page and the
// navigation bar, each acting on the window's store.
#include <gtest/gtest.h>

#include "tests/ui/ui_harness.hpp"
#include "ui/window/navigation_bar.hpp"
#include "ui/window/start_page.hpp"
#include "ui/window/ui_text.hpp"

using namespace morvela;
using namespace morvela::test;

namespace {

std::vector<std::string> shownRows(BrowserView& view) {
    std::vector<std::pair<Gtk::Widget*, std::string>> rows = {
        {&view.tabStrip(), "tabs"},         {&view.navigationBar(), "navigation"},
        {&view.bookmarksBar(), "bookmarks"}, {&view.securityBar(), "security"},
        {&view.analysisProgress(), "progress"}, {&view.findBar(), "find"},
        {&view.aiQuestionBanner(), "question"}, {&view.webContent(), "content"},
        {&view.statusBar(), "status"}};
    std::vector<std::string> out;
    for (auto& [w, name] : rows) {
        if (w->get_visible()) out.push_back(name);
    }
    return out;
}

std::vector<std::string> titles(TabStrip& strip) {
    std::vector<std::string> out;
    for (auto* b : strip.buttons()) out.push_back(b->titleText());
    return out;
}

}  // namespace

TEST_F(WindowTest, ComposesTheRowsInOrderAndHidesTheOptionalOnes) {
    auto& view = window();
    auto store = view.store();
    store->settings->showBookmarks = false;
    settle(view);
    EXPECT_EQ(shownRows(view),
              (std::vector<std::string>{"tabs", "navigation", "security", "content", "status"}));
    ASSERT_TRUE(waitUntil([&] { return view.tabStrip().get_height() == 40; }));
    EXPECT_EQ(view.navigationBar().get_height(), 46);
    EXPECT_EQ(view.securityBar().get_height(), 34);  // 35 with its divider
    EXPECT_EQ(view.statusBar().get_height(), 20);

    store->settings->showBookmarks = true;
    store->analysisInProgress = true;
    store->showFindBar = true;
    store->pendingAIPrompt = "why";
    settle(view);
    EXPECT_EQ(shownRows(view), (std::vector<std::string>{"tabs", "navigation", "bookmarks", "security",
                                                         "progress", "find", "question", "content",
                                                         "status"}));
    // Even with every row shown the content fits the smallest window (the menu bar above it).
    int minimum = 0, natural = 0, mb = 0, nb = 0;
    view.get_child()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, mb, nb);
    EXPECT_LE(minimum, 940);
    view.get_child()->measure(Gtk::Orientation::VERTICAL, 940, minimum, natural, mb, nb);
    EXPECT_LE(minimum, 600);
    // The window cannot be made smaller than the bars are laid out for.
    int w = 0, h = 0;
    view.get_size_request(w, h);
    EXPECT_EQ(w, 940);
    EXPECT_EQ(h, 640);
    // The menu bar is shown in every window.
    EXPECT_TRUE(view.get_show_menubar());

    // At the smallest size every row still fits (the picture shows it).
    view.set_default_size(940, 640);
    ASSERT_TRUE(waitUntil([&] { return view.get_width() == 940 && view.get_height() == 640; }));
    settle(view);
    EXPECT_FALSE(saveSnapshot(view, "smallest-window").empty());
}

TEST_F(WindowTest, TheTabStripOverflowsAtTheWidthRule) {
    struct Case {
        int width, tabs;
        bool overflow;
        int row;
    };
    for (auto c : std::vector<Case>{{1200, 6, false, 960},
                                    {1200, 7, true, 1044},
                                    {940, 4, false, 652},
                                    {940, 5, true, 784},
                                    {200, 1, true, 120}}) {
        const auto layout = tabStripLayout(c.width, c.tabs);
        EXPECT_EQ(layout.overflow, c.overflow) << c.width << " " << c.tabs;
        EXPECT_EQ(layout.rowWidth, c.row) << c.width << " " << c.tabs;
    }
}

TEST_F(WindowTest, TabsOpenSwitchCloseAndOverflow) {
    auto& view = window();
    auto store = view.store();
    auto& strip = view.tabStrip();
    ASSERT_TRUE(waitUntil([&] { return view.get_width() == 1200; }));

    // One start tab: no chevrons.
    EXPECT_EQ(titles(strip), std::vector<std::string>{"Start"});
    EXPECT_EQ(strip.buttons()[0]->statusIcon(), ui::icon::home);
    EXPECT_FALSE(strip.overflowing());

    // The new-tab button adds a start tab and makes it active.
    click(strip.newTabButton());
    settle(view);
    ASSERT_EQ(store->tabs->size(), 2u);
    EXPECT_EQ(*store->activeTabID.get(), store->tabs.get()[1]->id);
    EXPECT_TRUE(strip.buttons()[1]->has_css_class("selected"));
    EXPECT_FALSE(strip.buttons()[0]->has_css_class("selected"));

    // Tapping a tab selects it.
    strip.buttons()[0]->tap();
    settle(view);
    EXPECT_EQ(*store->activeTabID.get(), store->tabs.get()[0]->id);

    // Seven tabs overflow a 1200-point window; six do not.
    while (store->tabs->size() < 6) store->addTab();
    settle(view);
    ASSERT_TRUE(waitUntil([&] { return strip.get_width() > 0 && !strip.overflowing(); }));
    EXPECT_FALSE(strip.previousButton().get_child_visible());
    store->addTab();
    settle(view);
    ASSERT_TRUE(waitUntil([&] { return strip.overflowing(); }));
    ASSERT_TRUE(waitUntil([&] { return strip.previousButton().get_child_visible(); }));
    EXPECT_TRUE(strip.nextButton().get_child_visible());
    EXPECT_TRUE(strip.tabMenuButton().get_child_visible());
    EXPECT_EQ(strip.rowWidth(), 1044);

    // The last tab is active: previous enabled, next disabled; previous moves one tab.
    EXPECT_TRUE(strip.previousButton().get_sensitive());
    EXPECT_FALSE(strip.nextButton().get_sensitive());
    click(strip.previousButton());
    settle(view);
    EXPECT_EQ(*store->activeTabID.get(), store->tabs.get()[5]->id);
    EXPECT_TRUE(strip.nextButton().get_sensitive());

    // Selecting the first tab from afar scrolls it into view; the last scrolls to the end.
    store->select(store->tabs.get()[6]);
    settle(view);
    ASSERT_TRUE(waitUntil([&] { return strip.scrollOffset() > 0; }));
    store->select(store->tabs.get()[0]);
    settle(view);
    EXPECT_TRUE(waitUntil([&] { return strip.scrollOffset() == 0; }));
    EXPECT_FALSE(strip.previousButton().get_sensitive());

    // The tab menu lists every tab, then "New tab".
    auto labels = menuLabels(strip.tabMenu());
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels.back(), "New tab");
    EXPECT_EQ(labels[7], "--");

    // Closing the active tab by its close button selects the one that takes its place.
    store->select(store->tabs.get()[2]);
    settle(view);
    const auto following = store->tabs.get()[3]->id;
    click(strip.buttons()[2]->closeButton());
    settle(view);
    EXPECT_EQ(store->tabs->size(), 6u);
    EXPECT_EQ(*store->activeTabID.get(), following);
    ASSERT_TRUE(waitUntil([&] { return !strip.overflowing(); }));

    // Closing the last tab closes the window.
    while (store->tabs->size() > 1) store->closeTab(store->tabs->back());
    settle(view);
    store->closeTab(store->tabs->front());
    EXPECT_TRUE(waitUntil([&] { return testApp()->get_windows().empty(); }));
}

// Real pointer clicks on the strip: the close button of a background tab closes that tab alone,
// the tab's own body selects it.
TEST_F(WindowTest, ClickingABackgroundTabsCloseButtonKeepsTheActiveTab) {
    auto& view = window();
    auto store = view.store();
    auto& strip = view.tabStrip();
    auto sleeping = addPageTab(view, "https://example.org/asleep");
    auto background = addPageTab(view, "https://example.org/background");
    auto active = addPageTab(view, "https://example.org/active");
    sleeping->suspend();
    settle(view);
    ASSERT_TRUE(sleeping->isSuspended.get());
    ASSERT_TRUE(focusWindow(view));
    const auto enginesBefore = engines.built.size();

    struct Case {
        std::shared_ptr<BrowserTab> closed;
        std::size_t remaining;
    };
    for (const auto& c : std::vector<Case>{{sleeping, 3u}, {background, 2u}}) {
        TabButton* button = nullptr;
        for (auto* b : strip.buttons()) {
            if (b->tab() == c.closed) button = b;
        }
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(pointerClick(button->closeButton()));
        ASSERT_TRUE(waitUntil([&] {
            settle(view);
            return store->tabs->size() == c.remaining;
        })) << c.closed->url->absoluteString();
        EXPECT_EQ(store->activeTabID.get(), active->id);
        EXPECT_EQ(store->addressText.get(), "https://example.org/active");
    }
    // The sleeping tab was closed without waking: no engine was built for it.
    EXPECT_EQ(engines.built.size(), enginesBefore);
    EXPECT_TRUE(sleeping->isSuspended.get());

    // A click on a background tab's body still selects it.
    ASSERT_TRUE(pointerClick(*strip.buttons()[0], std::pair<double, double>(30, 17)));
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return store->activeTabID.get() == store->tabs.get()[0]->id;
    }));
    // And the active tab's close button selects the one that takes its place.
    ASSERT_TRUE(pointerClick(strip.buttons()[0]->closeButton()));
    ASSERT_TRUE(waitUntil([&] {
        settle(view);
        return store->tabs->size() == 1u;
    }));
    EXPECT_EQ(store->activeTabID.get(), active->id);
}

TEST_F(WindowTest, TabButtonsShowTheTabsState) {
    auto& view = window();
    auto store = view.store();
    auto tab = addPageTab(view, "https://example.org/");
    auto* button = view.tabStrip().buttons()[1];
    EXPECT_EQ(button->statusIcon(), ui::icon::globe);

    tab->isLoading = true;
    settle(view);
    EXPECT_EQ(button->statusIcon(), "spinner");
    tab->isLoading = false;
    tab->isSuspended = true;
    settle(view);
    EXPECT_EQ(button->statusIcon(), ui::icon::asleep);
    tab->isSuspended = false;

    // Page titles are plain text, also in the tab menu, where "_" is no mnemonic mark.
    tab->title = "<b>Bold</b> & a_b";
    settle(view);
    EXPECT_EQ(button->titleText(), "<b>Bold</b> & a_b");
    EXPECT_EQ(menuLabels(view.tabStrip().tabMenu())[1], "<b>Bold</b> & a__b");

    // A long title is cut; the close button stays at the trailing edge.
    tab->title = std::string(200, 'W');
    settle(view);
    ASSERT_TRUE(waitUntil([&] { return button->get_width() > 0; }));
    EXPECT_EQ(button->get_width(), 150);
    EXPECT_LE(button->closeButton().get_allocation().get_x() + button->closeButton().get_width(), 150);

    // The context menu keeps the tab awake and back.
    EXPECT_EQ(menuLabels(button->contextMenu()), (std::vector<std::string>{"Keep awake", "Close"}));
    button->activate_action("tab.keep-awake");
    settle(view);
    EXPECT_TRUE(tab->keepAwake.get());
    EXPECT_EQ(menuLabels(button->contextMenu()), (std::vector<std::string>{"Allow sleeping", "Close"}));
    button->activate_action("tab.close");
    settle(view);
    EXPECT_EQ(store->tabs->size(), 1u);
}

TEST_F(WindowTest, WebContentKeepsOneWebViewPerAwakePageTab) {
    auto& view = window();
    auto store = view.store();
    auto& content = view.webContent();
    // The start tab shows the start page, drawn by the window.
    EXPECT_EQ(content.visiblePage(), "start");

    // Page tabs with fake engines have no web view: the area stays blank, nothing is hosted.
    auto first = addPageTab(view, "https://example.org/");
    EXPECT_EQ(content.visiblePage(), "blank");
    EXPECT_TRUE(content.hostedTabIDs().empty());
    // Placing a host needs the tab's engine: it is created once and kept.
    ASSERT_TRUE(first->residentEngine);
    EXPECT_EQ(first->engine(), first->residentEngine);

    // No active tab: empty white.
    store->activeTabID = std::nullopt;
    settle(view);
    EXPECT_EQ(content.visiblePage(), "blank");
    store->select(store->tabs.get()[0]);
    settle(view);
    EXPECT_EQ(content.visiblePage(), "start");
}

TEST_F(WindowTest, StartPageChoosesProvidersAndSendsTheQuery) {
    auto& view = window();
    auto store = view.store();
    auto& start = view.webContent().startPage();
    store->sessionSearch->provider = SessionProvider::google;
    settle(view);
    EXPECT_EQ(start.queryField().get_placeholder_text(), "Search the web");
    EXPECT_EQ(start.sessionDefaultText(), "Session default: Google");
    EXPECT_TRUE(start.header().providerButton(SessionProvider::google).has_css_class("current"));

    // "Open" follows the trimmed text.
    EXPECT_FALSE(start.openButton().get_sensitive());
    start.queryField().set_text("  \n ");
    EXPECT_FALSE(start.openButton().get_sensitive());
    start.queryField().set_text("example.com");
    EXPECT_TRUE(start.openButton().get_sensitive());
    click(start.openButton());
    settle(view);
    auto tab = store->activeTab();
    EXPECT_FALSE(tab->isStartPage.get());
    EXPECT_EQ(tab->url->absoluteString(), "https://example.com");
    ASSERT_FALSE(engines.built.empty());
    EXPECT_EQ(engines.built.back()->calls.back(), "load https://example.com");

    // A provider button switches the session's provider and opens its home page.
    store->addTab();
    settle(view);
    click(start.header().providerButton(SessionProvider::chatgpt));
    settle(view);
    EXPECT_EQ(store->sessionSearch->provider.get(), SessionProvider::chatgpt);
    EXPECT_EQ(store->activeTab()->url->absoluteString(), home(SessionProvider::chatgpt).absoluteString());
    store->addTab();
    settle(view);
    EXPECT_EQ(start.queryField().get_placeholder_text(), "Question for AI");
    EXPECT_EQ(start.sessionDefaultText(), "Session default: ChatGPT");
    EXPECT_TRUE(start.header().providerButton(SessionProvider::chatgpt).has_css_class("current"));

    // A question to an AI provider shows in the banner; Copy keeps it, the cross removes it.
    start.queryField().set_text("what is a hosts file");
    pressReturn(start.queryField());
    settle(view);
    ASSERT_TRUE(view.aiQuestionBanner().get_visible());
    EXPECT_EQ(view.aiQuestionBanner().bannerText(), "Question for ChatGPT: what is a hosts file");
    click(view.aiQuestionBanner().copyButton());
    settle(view);
    EXPECT_TRUE(view.aiQuestionBanner().get_visible());
    click(view.aiQuestionBanner().closeButton());
    settle(view);
    EXPECT_FALSE(view.aiQuestionBanner().get_visible());
    store->sessionSearch->provider = SessionProvider::google;
}

TEST_F(WindowTest, ZoomBadgeTexts) {
    struct Case {
        double zoom;
        std::optional<std::string> text;
    };
    for (auto c : std::vector<Case>{{1.0, std::nullopt},
                                    {1.005, std::nullopt},
                                    {0.995, std::nullopt},
                                    {1.011, "101%"},
                                    {1.25, "125%"},
                                    {1.256, "125%"},
                                    {0.333, "33%"},
                                    {0.7000000000000001, "70%"},
                                    {0.45, "45%"},     // not 44%: 0.45 * 100 is 44.999...
                                    {0.29, "29%"},
                                    {1.1, "110%"}}) {
        EXPECT_EQ(zoomBadgeText(c.zoom), c.text) << c.zoom;
    }
}

TEST_F(WindowTest, NavigationBarFollowsTheActiveTab) {
    auto& view = window();
    auto store = view.store();
    auto& bar = view.navigationBar();

    // The start page: the orange triangle, empty star, reload symbol, no badge.
    EXPECT_EQ(bar.siteIcon(), ui::icon::warning);
    EXPECT_EQ(bar.starIcon(), ui::icon::starEmpty);
    EXPECT_EQ(bar.reloadIcon(), ui::icon::reload);
    EXPECT_FALSE(bar.zoomBadge().get_visible());
    EXPECT_FALSE(bar.backButton().get_sensitive());

    auto tab = addPageTab(view, "https://example.org/a");
    EXPECT_EQ(bar.siteIcon(), ui::icon::lock);
    EXPECT_EQ(bar.addressField().get_text(), "https://example.org/a");
    tab->isLoading = true;
    tab->canGoBack = true;
    settle(view);
    EXPECT_EQ(bar.reloadIcon(), ui::icon::stop);
    EXPECT_TRUE(bar.backButton().get_sensitive());
    EXPECT_FALSE(bar.forwardButton().get_sensitive());
    auto engine = engines.built.back();
    click(bar.backButton());
    EXPECT_EQ(engine->calls.back(), "back");
    click(bar.reloadButton());
    EXPECT_EQ(engine->calls.back(), "reload");  // a fake engine has no web view that loads

    // The star toggles the page's bookmark.
    click(bar.starButton());
    settle(view);
    EXPECT_EQ(bar.starIcon(), ui::icon::starFilled);
    click(bar.starButton());
    settle(view);
    EXPECT_EQ(bar.starIcon(), ui::icon::starEmpty);

    // The zoom badge appears off actual size and resets the zoom.
    tab->zoom = 1.25;
    settle(view);
    ASSERT_TRUE(bar.zoomBadge().get_visible());
    EXPECT_EQ(bar.zoomBadge().get_label(), "125%");
    click(bar.zoomBadge());
    EXPECT_EQ(engine->calls.back(), "setZoom 1.00");

    // The media toggle changes its look only once the engine reports the blocking in place.
    click(bar.mediaButton());
    settle(view);
    EXPECT_EQ(engine->calls.back(), "media 1");
    EXPECT_FALSE(bar.mediaSelected());
    EXPECT_EQ(bar.mediaIcon(), ui::icon::mediaOn);
    ASSERT_EQ(engine->pendingMedia.size(), 1u);
    engine->pendingMedia.front()();
    settle(view);
    EXPECT_TRUE(bar.mediaSelected());
    EXPECT_EQ(bar.mediaIcon(), ui::icon::mediaBlocked);

    // Typing and Return navigate; blank text changes nothing.
    bar.addressField().set_text("   ");
    pressReturn(bar.addressField());
    settle(view);
    EXPECT_EQ(tab->url->absoluteString(), "https://example.org/a");
    bar.addressField().set_text("example.net");
    EXPECT_EQ(store->addressText.get(), "example.net");
    pressReturn(bar.addressField());
    settle(view);
    EXPECT_EQ(tab->url->absoluteString(), "https://example.net");

    // Home shows the start page and empties the address and the question.
    store->pendingAIPrompt = "q";
    click(bar.homeButton());
    settle(view);
    EXPECT_TRUE(tab->isStartPage.get());
    EXPECT_EQ(bar.addressField().get_text(), "");
    EXPECT_TRUE(store->pendingAIPrompt->empty());
    EXPECT_EQ(view.webContent().visiblePage(), "start");

    // The settings button and the site button present their sheets.
    click(bar.settingsButton());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::browserSettings);
    click(bar.siteButton());
    EXPECT_EQ(store->sheet.get(), PresentedSheet::siteInfo);
    store->sheet = std::nullopt;
}

TEST_F(WindowTest, OpenLocationFocusesTheAddressField) {
    auto& view = window();
    view.activate_action("win.open-location");
    EXPECT_TRUE(waitUntil([&] { return focusInside(view.navigationBar().addressField()); }));
}

TEST_F(WindowTest, StartPageSnapshot) {
    auto& view = window();
    settle(view);
    EXPECT_FALSE(saveSnapshot(view, "start-page").empty());
}
