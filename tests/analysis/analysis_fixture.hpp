// A window store with engines whose script answers the test releases when it chooses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/browser_store.hpp"
#include "tests/support/fake_engine.hpp"
#include "tests/support/test_env.hpp"

namespace morvela::test {

// Logs each evaluation in `calls` under its module key, then either answers at once through
// `onEvaluate` or parks the reply in `pending`, depending on `deferred` at that moment.
class ScriptedEngine : public FakeEngine {
public:
    struct Pending {
        std::string script;
        std::function<void(ScriptResult)> reply;
    };
    std::vector<Pending> pending;
    bool deferred = false;

    void evaluate(const std::string& script, std::function<void(ScriptResult)> reply) override {
        calls.push_back("evaluate " + moduleKey(script));
        if (deferred) {
            pending.push_back({script, std::move(reply)});
        } else {
            reply(onEvaluate(script));
        }
    }
    // Answers the oldest outstanding evaluation.
    void answerNext(ScriptResult r) {
        // `pending` must not be empty, since front() on an empty vector is undefined. The entry is
        // moved out and erased before the reply runs, because a reply may start another evaluation
        // that pushes into the same vector.
        auto p = std::move(pending.front());
        pending.erase(pending.begin());
        p.reply(std::move(r));
    }
    // The module key inside an analysis script ("phishing" for analyzeModule('phishing')).
    static std::string moduleKey(const std::string& script) {
        const auto start = script.find("analyzeModule('");
        if (start == std::string::npos) return script;
        // 15 is the length of the marker analyzeModule(' itself. With the marker at 0 and the key
        // phishing, the closing quote is at 23 and substr(15, 8) gives the key.
        const auto from = start + 15;
        return script.substr(from, script.find('\'', from) - from);
    }
};

inline BrowserEngine::ScriptResult answer(const std::string& text) { return {true, text, {}}; }

class AnalysisEnv : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        defaults->set("enhancedReadinessConfigured", true);
        resetShared();
        // The factory must be in place before the store is created, because engineOf casts every
        // engine to ScriptedEngine unchecked. `deferEngines` is read when an engine is made; later
        // changes need that engine's own `deferred`.
        BrowserEngine::setFactory([this](const std::shared_ptr<BrowserStore>&, const std::shared_ptr<BrowserTab>& tab) {
            auto e = std::make_shared<ScriptedEngine>();
            e->tab = tab;
            e->deferred = deferEngines;
            e->onEvaluate = [](const std::string&) { return answer(R"({"status":"green"})"); };
            engines.push_back(e);
            return e;
        });
        store = BrowserStore::create();
        scheduler->runPending();
    }
    void TearDown() override {
        store.reset();
        BrowserEngine::setFactory(nullptr);
        engines.clear();
        CoreEnv::TearDown();
    }
    std::shared_ptr<BrowserTab> openPage(const std::string& address) {
        // The parse result is dereferenced unchecked, so `address` has to be a valid URL.
        store->addTab(*Url::parse(address));
        return store->tabs->back();
    }
    ScriptedEngine& engineOf(const std::shared_ptr<BrowserTab>& tab) {
        return static_cast<ScriptedEngine&>(*tab->residentEngine);
    }
    // The module keys evaluated so far on `tab`'s engine, in order.
    std::vector<std::string> evaluated(const std::shared_ptr<BrowserTab>& tab) {
        std::vector<std::string> out;
        for (const auto& c : engineOf(tab).calls) {
            // rfind with position 0 matches only at the start, and "evaluate " is nine characters
            // long.
            if (c.rfind("evaluate ", 0) == 0) out.push_back(c.substr(9));
        }
        return out;
    }

    bool deferEngines = false;
    std::vector<std::shared_ptr<ScriptedEngine>> engines;
    std::shared_ptr<BrowserStore> store;
};

}  // namespace morvela::test
