// The workspace sheets' rules without widgets: saveable names, result texts, the panels' grid,
// how a panel reads its address field and where new panels start.
#include <gtest/gtest.h>

#include "tests/support/test_env.hpp"
#include "workspace/workspace_sheet_model.hpp"

namespace morvela {
namespace {

// A name counts as usable once one character other than a blank is in it, so "Anna " passes with
// its trailing space. The check answers yes or no and hands back no trimmed name.
TEST(WorkspaceSheetModel, OnlyBlanksAtBothEndsMakeANameUnusable) {
    struct Case {
        const char* name;
        bool usable;
    };
    for (const auto& c : std::vector<Case>{{"", false},
                                           {"   ", false},
                                           {"\t \t", false},
                                           {"\u00a0\u2003\u3000", false},  // no-break, em and ideographic spaces
                                           {"\n", true},                   // a line break is not a blank
                                           {" Anna", true},
                                           {"Anna ", true},
                                           {"Анна", true}}) {
        EXPECT_EQ(workspaceProfileNameUsable(c.name), c.usable) << '"' << c.name << '"';
    }
}

TEST(WorkspaceSheetModel, SuccessTextsOfTheSheetAndOfAPanel) {
    // The number goes into a fixed phrase with no plural forms, so 1 and 3 read alike. A language
    // with no texts of its own, "de" here, gets the English one.
    EXPECT_EQ(workspaceSheetSuccessText(3, "en"), "Updated 3 field(s). Review and submit yourself.");
    EXPECT_EQ(workspaceSheetSuccessText(0, "ru"), "Обновлено полей: 0. Проверьте и отправьте самостоятельно.");
    EXPECT_EQ(workspaceSheetSuccessText(1, "de"), "Updated 1 field(s). Review and submit yourself.");
    EXPECT_EQ(workspacePaneSuccessText(2, "en"), "Updated: 2. Review the draft.");
    EXPECT_EQ(workspacePaneSuccessText(12, "ru"), "Обновлено: 12. Проверьте черновик.");
}

TEST(WorkspaceSheetModel, GridColumnsRowsAndPanelSizes) {
    // Both tables are indexed by count - 1. For 5 panels columns[4] is 3 and rows[4] is 2, since
    // five panels over three columns fill one row and start a second.
    const int columns[] = {1, 2, 2, 2, 3, 3, 3, 3, 3};
    const int rows[] = {1, 1, 2, 2, 2, 2, 3, 3, 3};
    for (int count = 1; count <= 9; ++count) {
        const auto l = WorkspacePanelsGrid::layout(count, 1000, 640);
        EXPECT_EQ(l.columns, columns[count - 1]) << count;
        EXPECT_EQ(l.rows, rows[count - 1]) << count;
    }
    // The area less its margins, shared out; never below 280 x 260 (the grid then scrolls).
    auto four = WorkspacePanelsGrid::layout(4, 1000, 640);
    // The sizes follow one sum: 1000 less 24 is 976, so two columns get 488 each, and 640 less 20
    // is 620, so two rows get 310 each.
    EXPECT_DOUBLE_EQ(four.columnWidth, 488);
    EXPECT_DOUBLE_EQ(four.panelHeight, 310);
    auto nine = WorkspacePanelsGrid::layout(9, 1000, 640);
    // 976 over three columns has no exact binary value, hence the tolerance.
    EXPECT_NEAR(nine.columnWidth, 325.33, 0.01);
    // Three rows would get about 206.67 each out of 620, so the lower bound of 260 applies.
    EXPECT_DOUBLE_EQ(nine.panelHeight, 260);
    // With no area at all the subtraction would go below zero; the lower bounds give a usable size
    // here too.
    auto tiny = WorkspacePanelsGrid::layout(2, 0, 0);
    EXPECT_DOUBLE_EQ(tiny.columnWidth, 280);
    EXPECT_DOUBLE_EQ(tiny.panelHeight, 260);
    // Counts outside 1...9 are held to it.
    EXPECT_EQ(WorkspacePanelsGrid::layout(0, 1000, 640), WorkspacePanelsGrid::layout(1, 1000, 640));
    EXPECT_EQ(WorkspacePanelsGrid::layout(12, 1000, 640), nine);
}

TEST(WorkspaceSheetModel, PaneAddressesFromTheAddressField) {
    struct Case {
        const char* typed;
        // No value means that the text gives no address to load.
        std::optional<std::string> loaded;
    };
    // Blanks and line breaks around the text are dropped first. Text without "://" then gets the
    // https scheme in front; text that has it must start with a lower-case http or https scheme.
    for (const auto& c : std::vector<Case>{
             {"example.org", "https://example.org"},
             {"  example.org/form?q=1 \n", "https://example.org/form?q=1"},
             {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
             {"https://example.org/#top", "https://example.org/#top"},
             // Other schemes, and schemes written in capitals, load nothing.
             {"ftp://example.org/file", std::nullopt},
             {"HTTPS://example.org/", std::nullopt},
             {"file:///etc/passwd", std::nullopt},
             {"javascript://%0Aalert(1)", std::nullopt},
             // No "://": "https://" goes in front, and what is left is no address.
             {"javascript:alert(1)", std::nullopt},
             {"exa mple.org", std::nullopt}}) {
        const auto url = workspacePaneAddress(c.typed);
        // Naming the optional type gives both arms of the conditional a common type, so "no
        // address" compares directly with an empty expectation.
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.loaded) << c.typed;
    }
}

class WorkspacePanelsStart : public test::CoreEnv {};

TEST_F(WorkspacePanelsStart, AnHttpsSettingOrALoopbackAddressElseTheHomePage) {
    // Checked before the loop stores anything, so this is the case of a missing setting.
    EXPECT_EQ(workspacePanelsStartAddress().absoluteString(), kWorkspacePanelsDefaultStart);
    struct Case {
        const char* configured;
        const char* start;
    };
    // Plain http is accepted for the three loopback spellings and refused for another host. An
    // https setting still needs a host: "https:no-host" falls back.
    for (const auto& c : std::vector<Case>{
             {"https://forms.example.org/start", "https://forms.example.org/start"},
             {"http://127.0.0.1:8123/start", "http://127.0.0.1:8123/start"},
             {"http://[::1]:8123/", "http://[::1]:8123/"},
             {"http://localhost:8123/", "http://localhost:8123/"},
             {"http://forms.example.org/", kWorkspacePanelsDefaultStart},
             {"file:///home/user/page.html", kWorkspacePanelsDefaultStart},
             {"javascript:alert(1)", kWorkspacePanelsDefaultStart},
             {"https:no-host", kWorkspacePanelsDefaultStart},
             {"not an address", kWorkspacePanelsDefaultStart}}) {
        // The same key is overwritten on each pass, so the start address has to be read from the
        // defaults at the time of the call.
        defaults->set(kWorkspacePanelsStartDefaultsKey, c.configured);
        EXPECT_EQ(workspacePanelsStartAddress().absoluteString(), c.start) << c.configured;
    }
    // A stored value that is not a string counts as no setting.
    defaults->set(kWorkspacePanelsStartDefaultsKey, 42);
    EXPECT_EQ(workspacePanelsStartAddress().absoluteString(), kWorkspacePanelsDefaultStart);
}

}  // namespace
}  // namespace morvela
