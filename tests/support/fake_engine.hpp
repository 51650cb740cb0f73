// An engine that records what the core asks of it, for tests without WebKit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/browser_engine.hpp"
#include "core/browser_tab.hpp"

namespace morvela::test {

// Commands are only logged, while questions are logged and answered from the public fields before
// the call returns. The getters currentURL and isLoading leave no entry. Media changes are the
// exception: their completion waits until the test runs it.
class FakeEngine : public BrowserEngine {
public:
    std::vector<std::string> calls;  // "load <url>", "stop", "zoom <z>", "media <0|1>", "shutdown"
    std::vector<std::function<void()>> pendingMedia;  // completions the test releases
    // Weak, so the fake does not keep its tab alive.
    std::weak_ptr<BrowserTab> tab;

    void shutdown() override { calls.push_back("shutdown"); }
    void releaseProcess() override { calls.push_back("release"); }
    void load(const Url& url) override { calls.push_back("load " + url.absoluteString()); }
    void stopLoading() override { calls.push_back("stop"); }
    // to_string writes six decimals and the cut keeps four characters, so 1.1 is logged as "zoom
    // 1.10".
    void setPageZoom(double z) override { calls.push_back("zoom " + std::to_string(z).substr(0, 4)); }
    void setZoom(double z) override { calls.push_back("setZoom " + std::to_string(z).substr(0, 4)); }
    void reload() override { calls.push_back("reload"); }
    void goBack() override { calls.push_back("back"); }
    void goForward() override { calls.push_back("forward"); }
    // Scripted answers for the calls below; a test sets what it needs.
    std::function<ScriptResult(const std::string&)> onEvaluate = [](const std::string&) {
        return ScriptResult{false, std::nullopt, "no page"};
    };
    std::function<ScriptResult(const std::string&)> onClientEvaluate = [](const std::string&) {
        return ScriptResult{false, std::nullopt, "no page"};
    };
    std::optional<Url> url;
    bool loading = false;
    bool discardAnswer = true;
    bool findAnswer = false;

    // The script text is not logged; a test that needs it reads it in onEvaluate.
    void evaluate(const std::string& script, std::function<void(ScriptResult)> reply) override {
        calls.push_back("evaluate");
        reply(onEvaluate(script));
    }
    void evaluateInClientWorld(const std::string& script, std::function<void(ScriptResult)> reply) override {
        calls.push_back("evaluate client");
        reply(onClientEvaluate(script));
    }
    std::optional<Url> currentURL() const override { return url; }
    bool isLoading() const override { return loading; }
    void canDiscardPage(std::function<void(bool)> reply) override {
        calls.push_back("canDiscard");
        reply(discardAnswer);
    }
    void find(const std::string& text, bool backwards, std::function<void(bool)> reply) override {
        calls.push_back(std::string("find ") + (backwards ? "back " : "") + text);
        reply(findAnswer);
    }
    void setMediaDisabled(bool disabled, std::function<void()> done) override {
        calls.push_back(std::string("media ") + (disabled ? "1" : "0"));
        // The tab's flag changes only when the test runs this entry, and before done, so done sees
        // the new value. If the tab is gone, done still runs. The entry holds a plain pointer to
        // the engine, so it must not be run after the engine is destroyed.
        pendingMedia.push_back([this, disabled, done = std::move(done)] {
            if (auto t = tab.lock()) t->mediaDisabled = disabled;
            done();
        });
    }
};

// Installs a factory that builds FakeEngines and remembers every one it built.
struct FakeEngineFactory {
    // Shared ownership keeps each engine and its log readable after the tab has let go of it.
    std::vector<std::shared_ptr<FakeEngine>> built;
    void install() {
        // The factory captures this object's address, so the object must stay in place while
        // installed; the destructor takes the factory out again.
        BrowserEngine::setFactory([this](const std::shared_ptr<BrowserStore>&,
                                         const std::shared_ptr<BrowserTab>& tab) {
            auto e = std::make_shared<FakeEngine>();
            e->tab = tab;
            built.push_back(e);
            return e;
        });
    }
    ~FakeEngineFactory() { BrowserEngine::setFactory(nullptr); }
};

}  // namespace morvela::test
