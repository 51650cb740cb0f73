// Evaluates one security module for the page an engine shows: the six page modules through the
// page-analysis bundle (in the browser's isolated script world, so the page cannot answer for
// it), the phishing short-cut for trusted e-mail services, and the AI modules through the AI
// provider flow. Every outcome, failures included, is a ModuleResult.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analysis/records.hpp"
#include "core/browser_engine.hpp"

namespace morvela {

class BrowserTab;

namespace ModuleEvaluation {

using Reply = std::function<void(ModuleResult)>;

// Evaluates `module` on `engine`'s page and calls `reply` exactly once with the result (on the
// main thread, possibly before returning). A tab that is gone gives the "Tab unavailable." result.
void analyzeModule(const std::shared_ptr<BrowserEngine>& engine, const std::weak_ptr<BrowserTab>& tab,
                   SecurityModule module, Reply reply);

// The script that asks the bundle for one module's raw verdict.
std::string analysisScript(SecurityModule module);

// The AI modules' flow (aiPage, aiSection): the AI provider flow unless replaced (tests install
// their own); with none installed the AI modules give the AI-unavailable result.
using ProviderAnalysis = std::function<void(const std::shared_ptr<BrowserEngine>& engine,
                                            const std::weak_ptr<BrowserTab>& tab, SecurityModule module,
                                            Reply reply)>;
void setProviderAnalysis(ProviderAnalysis analysis);

}  // namespace ModuleEvaluation

// The disabled result of an AI module that has no usable key, in the given interface language.
ModuleResult aiUnavailableResult(const std::string& language);

}  // namespace morvela
