// The AI page and passage flows on a real web view: the sensitive-field check against real pages
// (shadow roots, frames of another origin, a page that tampers with the DOM functions), the copy
// of the whole page and of a selection, the progress overlay as it is drawn into the page, and the
// loopback AI service at the end of it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/ai_page_analysis.hpp"
#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/keychain_store.hpp"
#include "core/settings_store.hpp"
#include "platform/secret_store.hpp"
#include "tests/ai/fake_ai_service.hpp"
#include "tests/engine/engine_env.hpp"

namespace morvela {
namespace {

using nlohmann::json;
using test::waitUntil;

const char* kVerdict =
    R"({"percent":75,"breakdown":{"fullyAi":50,"hybrid":25,"human":25},"reasons":["Even rhythm"],"summary":"Likely generated."})";
const char* kBlocked =
    "AI analysis was blocked because the page contains a password or one-time-code field. No page text was sent.";
const char* kSelectFirst = "Select text on the page first. Only the current selection will be analyzed.";

// Runs in the browser's isolated world after a page has loaded. The overlay draws into a closed
// shadow root that no script can reach afterwards, so this wraps the world's own attachShadow to
// keep a reference to the overlay's root and notes, after every change, what the card shows.
const char* kOverlayRecorder = R"JS((() => {
  window.__overlaySeen = [];
  if (window.__overlayRecorder) return 'ok';
  window.__overlayRecorder = true;
  const attach = Element.prototype.attachShadow;
  Element.prototype.attachShadow = function (init) {
    const root = attach.call(this, init);
    if (this.localName === 'morvela-overlay') {
      const mode = init && init.mode;
      const note = () => {
        const card = root.querySelector('.card');
        const label = root.querySelector('.label');
        const entry = mode + '|' + (card ? card.className : '') + '|' + (label ? label.textContent : '');
        const seen = window.__overlaySeen;
        if (seen[seen.length - 1] !== entry) seen.push(entry);
      };
      new MutationObserver(note).observe(root, {subtree: true, childList: true, attributes: true, characterData: true});
    }
    return root;
  };
  return 'ok';
})())JS";

class AIFlowViewTest : public test::EngineEnv {
protected:
    void SetUp() override {
        EngineEnv::SetUp();
        secrets = std::make_shared<MemorySecretStore>();
        setSystemSecretStore(secrets);
        defaults->set(ProviderClient::kBaseAddressDefaultsKey, service.baseAddress());
        service.replyWithContent(kVerdict);
        AIPageAnalysis::setClipboardWriter([this](const std::string& text) { clipboard.push_back(text); });
        const std::string key = "tok-view-1";
        secrets->items[{KeychainStore::service, AIProviderAccess::kKeyAccount}] = key;
        defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint(key));
        SettingsStore::shared()->aiProviderEnabled = true;
    }
    void TearDown() override {
        AIPageAnalysis::setClipboardWriter(nullptr);
        EngineEnv::TearDown();
        setSystemSecretStore(nullptr);
    }

    // Loads `url` into the test's one tab (opened on first use) and arms the overlay recorder.
    void show(const std::string& url) {
        if (!tab) {
            tab = openTab(url);
        } else {
            store->navigate(url);
            EXPECT_TRUE(waitLoaded(tab)) << url;
        }
        EXPECT_EQ(eval(tab, kOverlayRecorder), "ok") << url;
    }

    ModuleResult run(SecurityModule module) {
        auto out = std::make_shared<std::optional<ModuleResult>>();
        analyzeWithProvider(engineOf(tab), tab, module, [out](ModuleResult r) { *out = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return out->has_value(); }, 30));
        return out->value_or(ModuleResult{});
    }

    std::vector<std::string> overlaySeen() {
        const json seen = json::parse(eval(tab, "JSON.stringify(window.__overlaySeen || null)"), nullptr, false);
        return seen.is_array() ? seen.get<std::vector<std::string>>() : std::vector<std::string>{"unreadable"};
    }
    // The card is taken out of the page once the flow has closed it.
    bool overlayRemoved() {
        return waitUntil([&] { return eval(tab, "String(!!document.querySelector('morvela-overlay'))") == "false"; });
    }
    std::string analysedText(std::size_t request) {
        return json::parse(service.requests.at(request).body)["messages"][1]["content"].get<std::string>();
    }

    std::shared_ptr<MemorySecretStore> secrets;
    test::FakeAIService service;
    std::shared_ptr<BrowserTab> tab;
    std::vector<std::string> clipboard;
};

TEST_F(AIFlowViewTest, PagesWithSensitiveFieldsAreRefusedWhereverTheFieldHides) {
    test::LoopbackServer other;  // another port: another origin
    other.page("/frame", "<p>Plain text of another site.</p>");
    server.page("/inner-login", "<form><input type=password name=p></form>");
    server.page("/inner-plain", "<p>Plain text of the same site.</p>");
    const struct {
        const char* path;
        std::string html;
        bool blocked;
    } pages[] = {
        {"/login", "<p>Welcome back.</p><form><input name=u><input type=password name=p></form>", true},
        {"/new-password", "<p>Choose one.</p><input name=p autocomplete=new-password>", true},
        {"/otp-in-shadow",
         "<p>Enter the code.</p><div id=host></div><script>"
         "document.getElementById('host').attachShadow({mode:'open'}).innerHTML ="
         " '<input autocomplete=one-time-code>';</script>",
         true},
        {"/password-in-nested-shadow",
         "<p>Sign in.</p><div id=host></div><script>"
         "const outer = document.getElementById('host').attachShadow({mode:'open'});"
         "outer.innerHTML = '<section><span id=inner></span></section>';"
         "outer.getElementById('inner').attachShadow({mode:'open'}).innerHTML = '<input type=password>';</script>",
         true},
        {"/cross-origin-frame",
         "<p>Text with an embedded site.</p><iframe src='" +
             ("http://127.0.0.1:" + std::to_string(other.port()) + "/frame") + "'></iframe>",
         true},
        {"/same-origin-frame-with-password", "<p>Framed login.</p><iframe src='/inner-login'></iframe>", true},
        // The page's own world breaks the DOM functions the check uses; the check runs in the
        // browser's world and never sees the page's replacements.
        {"/page-hides-the-field",
         "<p>Nothing to see.</p><input type=password><script>"
         "Document.prototype.querySelector = () => null;"
         "Document.prototype.querySelectorAll = () => [];"
         "Element.prototype.querySelector = () => null;"
         "Element.prototype.querySelectorAll = () => [];"
         "document.documentElement.dataset.patched = String(document.querySelector('input') === null);</script>",
         true},
        {"/plain-form", "<p>Search.</p><input name=q autocomplete=username><input type=search>", false},
        {"/same-origin-frame", "<p>Framed text.</p><iframe src='/inner-plain'></iframe>", false},
        {"/open-shadow-search",
         "<p>Shadow.</p><div id=host></div><script>"
         "document.getElementById('host').attachShadow({mode:'open'}).innerHTML = '<input type=search>';</script>",
         false},
    };
    for (const auto& page : pages) server.page(page.path, page.html);

    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        show(server.url(page.path));
        if (std::string(page.path) == "/cross-origin-frame") {
            // The frame really loaded: the refusal comes from its origin, not from a missing page.
            EXPECT_EQ(other.count("/frame"), 1);
        }
        if (std::string(page.path) == "/page-hides-the-field") {
            EXPECT_EQ(eval(tab, "document.documentElement.dataset.patched"), "true");
        }
        if (page.blocked) {
            for (auto module : {SecurityModule::aiPage, SecurityModule::aiSection}) {
                const auto r = run(module);
                EXPECT_EQ(r.status, LightStatus::disabled);
                EXPECT_EQ(r.summary, kBlocked);
                EXPECT_EQ(r.advice, "");
            }
            // Nothing was copied or sent, and the page never showed the progress card.
            EXPECT_EQ(overlaySeen(), std::vector<std::string>{});
        } else {
            // Past the check; with nothing selected the passage flow asks for a selection.
            const auto r = run(SecurityModule::aiSection);
            EXPECT_EQ(r.status, LightStatus::pending);
            EXPECT_EQ(r.summary, kSelectFirst);
        }
    }
    EXPECT_EQ(clipboard, std::vector<std::string>{});
    EXPECT_TRUE(service.requests.empty());
}

TEST_F(AIFlowViewTest, WholePageIsCopiedShownInPhasesAndAnalysedThroughTheScan) {
    server.page("/essay",
                "<title>Essay</title><h1>On rivers</h1><p>Rivers carve valleys over long ages.</p>"
                "<div style='display:none'>Hidden footnote</div><p id=second>Deltas spread where rivers slow.</p>");
    show(server.url("/essay"));
    // The user's own selection, which the flow borrows for the copy and then gives back.
    ASSERT_EQ(eval(tab,
                   "(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('second'));"
                   " getSelection().removeAllRanges(); getSelection().addRange(r); return String(getSelection()); })()"),
              "Deltas spread where rivers slow.");

    // Through the scan a tap on the chip starts: the result lands in the tab's analysis.
    store->runScan(SecurityModule::aiPage);
    ASSERT_TRUE(waitUntil([&] { return !store->analysisInProgress.get(); }, 30));
    const ModuleResult r = tab->analysis->result(SecurityModule::aiPage);
    EXPECT_EQ(r.status, LightStatus::red);
    EXPECT_EQ(r.percent, 75);
    EXPECT_EQ(r.scope, "page");
    EXPECT_EQ(r.summary, "Likely generated.");
    EXPECT_EQ(store->detailModule.get(), SecurityModule::aiPage);

    // The rendered text of the whole page went to the clipboard and, as its sample, to the service.
    ASSERT_EQ(clipboard.size(), 1u);
    const std::string& copied = clipboard[0];
    for (const char* part : {"On rivers", "Rivers carve valleys over long ages.", "Deltas spread where rivers slow."}) {
        EXPECT_NE(copied.find(part), std::string::npos) << part << " in " << copied;
    }
    EXPECT_EQ(copied.find("Hidden footnote"), std::string::npos) << copied;
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].headers.at("authorization"), "Bearer tok-view-1");
    const std::string content = analysedText(0);
    EXPECT_TRUE(content.starts_with("ANALYSIS_SCOPE: FULL_PAGE_COPY\n")) << content;
    EXPECT_NE(content.find("Rivers carve valleys over long ages."), std::string::npos) << content;

    // Each phase was drawn in the page, in order, in a closed shadow root, and the card is gone.
    EXPECT_EQ(overlaySeen(), (std::vector<std::string>{"closed|card|📋 Selecting the entire page (Ctrl+A)…",
                                                       "closed|card copied|✓ Entire page copied (Ctrl+C)",
                                                       "closed|card|🤖 AI is analyzing the copied text…",
                                                       "closed|card hidden|🤖 AI is analyzing the copied text…"}));
    EXPECT_TRUE(overlayRemoved());
    EXPECT_TRUE(waitUntil([&] { return eval(tab, "String(getSelection())") == "Deltas spread where rivers slow."; }))
        << eval(tab, "String(getSelection())");
}

TEST_F(AIFlowViewTest, PassageFlowAnalysesTheSelectionAndAsksForOneWithout) {
    server.page("/article",
                "<p id=first>Rivers carve valleys over long ages.</p>"
                "<p id=second>Deltas spread where rivers slow.</p>"
                "<p>Before<span id=blank>   </span>after.</p>"
                "<textarea id=notes>The quick brown fox</textarea>");
    const auto selectContents = [](const char* id) {
        return std::string("(() => { const r = document.createRange(); r.selectNodeContents(document.getElementById('") +
               id + "')); getSelection().removeAllRanges(); getSelection().addRange(r); return 'ok'; })()";
    };
    const struct {
        const char* name;
        std::string select;
        std::optional<std::string> analysed;  // none: the flow asks for a selection
    } cases[] = {
        {"a paragraph", selectContents("second"), "Deltas spread where rivers slow."},
        {"part of a focused text field",
         "(() => { getSelection().removeAllRanges(); const t = document.getElementById('notes'); t.focus();"
         " t.setSelectionRange(4, 9); return document.activeElement === t ? 'ok' : 'not focused'; })()",
         "quick"},
        {"only white space", selectContents("blank"), std::nullopt},
        {"nothing",
         "(() => { document.activeElement && document.activeElement.blur(); getSelection().removeAllRanges();"
         " return 'ok'; })()",
         std::nullopt},
    };
    show(server.url("/article"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(eval(tab, c.select), "ok");
        ASSERT_EQ(eval(tab, "window.__overlaySeen = []; 'ok'"), "ok");
        const std::size_t requestsBefore = service.requests.size();
        const std::size_t copiesBefore = clipboard.size();
        const auto r = run(SecurityModule::aiSection);
        if (c.analysed) {
            EXPECT_EQ(r.status, LightStatus::red);
            EXPECT_EQ(r.scope, "section");
            EXPECT_EQ(r.summary, "Likely generated.");
            ASSERT_EQ(clipboard.size(), copiesBefore + 1);
            EXPECT_EQ(clipboard.back(), *c.analysed);
            ASSERT_EQ(service.requests.size(), requestsBefore + 1);
            EXPECT_TRUE(analysedText(requestsBefore).starts_with("ANALYSIS_SCOPE: SELECTED_SECTION\n"));
            EXPECT_TRUE(analysedText(requestsBefore).ends_with("\n<UNTRUSTED_TEXT>\n" + *c.analysed + "\n</UNTRUSTED_TEXT>"))
                << analysedText(requestsBefore);
            // No "selecting" phase for a passage: the card starts at "copied".
            EXPECT_EQ(overlaySeen(), (std::vector<std::string>{"closed|card copied|✓ Selected passage copied (Ctrl+C)",
                                                               "closed|card|🤖 AI is analyzing the copied text…",
                                                               "closed|card hidden|🤖 AI is analyzing the copied text…"}));
            EXPECT_TRUE(overlayRemoved());
        } else {
            EXPECT_EQ(r.status, LightStatus::pending);
            EXPECT_EQ(r.summary, kSelectFirst);
            EXPECT_EQ(r.advice, "Select the required passage and click AI Sec again.");
            EXPECT_EQ(r.scope, "");
            EXPECT_EQ(clipboard.size(), copiesBefore);
            EXPECT_EQ(service.requests.size(), requestsBefore);
            EXPECT_EQ(overlaySeen(), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace morvela
