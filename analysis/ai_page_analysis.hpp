// The flow of the two AI modules: `aiPage` assesses the whole page, `aiSection` the passage the
// user selected. It needs a verified key, refuses any page that holds a password or one-time-code
// field (also inside an open shadow root, behind a frame the page cannot read, or when the check
// itself fails), copies the text in the page, puts it on the clipboard, keeps the user informed
// through the page bundle's overlay and hands the text to the AI client. Every outcome, failures
// included, is a ModuleResult in the interface language. All page scripts run in the browser's
// isolated script world, so the page cannot switch the check off.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/records.hpp"
#include "core/browser_engine.hpp"

namespace morvela {

class BrowserTab;

// Runs the flow for `module` (aiPage or aiSection) on the engine's page. `tab` does not influence
// the flow. `reply` is called exactly once, on the main thread; the engine is held weakly, so a
// tab closed meanwhile ends the flow with its failure result.
void analyzeWithProvider(std::weak_ptr<BrowserEngine> engine, std::weak_ptr<BrowserTab> tab, SecurityModule module,
                         std::function<void(ModuleResult)> reply);

// `text` as a script string literal, quotes included ("" when it cannot be written).
std::string javaScriptString(const std::string& text);

// Asks the page bundle to draw its progress overlay; `done` runs once the page answered (any
// failure is ignored). Only the fixed phase words are passed as `phase`.
void showCopyOverlay(BrowserEngine& engine, const std::string& phase, const std::string& text,
                     std::function<void()> done);

namespace AIPageAnalysis {

// What the copy scripts report.
struct CopyPayload {
    std::string text;
    bool hasSelection = true;
    bool operator==(const CopyPayload&) const = default;
};
// Reads a copy script's answer: a JSON object in a string; none for anything else.
std::optional<CopyPayload> copyPayload(const BrowserEngine::ScriptResult& answer);

// The page scripts, answering JSON texts.
extern const char* const kSensitiveFieldCheckScript;  // {"status":"ok","sensitive":bool}
extern const char* const kSelectionCopyScript;        // {"text","copiedByPage","hasSelection"}
extern const char* const kPageCopyScript;             // the same; throws without the copy function
extern const char* const kClosingOverlayScript;

// Where the analysed text goes: the desktop clipboard. The interface layer installs the writer;
// without one the text is only analysed.
void setClipboardWriter(std::function<void(const std::string&)> writer);

}  // namespace AIPageAnalysis

}  // namespace morvela
