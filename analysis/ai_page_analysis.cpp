/*
 * Runs one AI analysis as a chain of asynchronous steps: key lookup, check for sensitive fields,
 * copying in the page, progress overlays, the provider request, closing the overlay and the reply.
 * Each step is started from the callback of the one before, and those callbacks hold the shared
 * pointer that keeps the run alive. The check and copy scripts answer with JSON text, which is
 * parsed without exceptions, so a malformed answer becomes an ordinary ending. Once a step has
 * gone wrong, control still passes through `finish`, the one place that calls the reply.
 */
#include "analysis/ai_page_analysis.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "analysis/ai_provider_access.hpp"
#include "analysis/ai_text_sample.hpp"
#include "analysis/provider_client.hpp"
#include "core/app_language.hpp"
#include "core/settings_store.hpp"

namespace morvela {

using nlohmann::json;

// Searches a root, then calls itself for the shadow roots and frame documents it can reach. A
// frame of another origin gives a null `contentDocument` rather than an exception, so both cases
// count as sensitive. An error elsewhere is answered with status "error", which `sensitiveChecked`
// treats as a block.
const char* const AIPageAnalysis::kSensitiveFieldCheckScript = R"JS((() => {
  const selector = 'input[type=password],input[autocomplete=current-password],' +
                   'input[autocomplete=new-password],input[autocomplete=one-time-code]';
  const holdsSensitiveField = (root) => {
    if (root.querySelector(selector)) return true;
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot && holdsSensitiveField(element.shadowRoot)) return true;
      if (element.tagName === 'IFRAME' || element.tagName === 'FRAME') {
        let inner = null;
        try { inner = element.contentDocument; } catch (e) { return true; }
        if (!inner || holdsSensitiveField(inner)) return true;
      }
    }
    return false;
  };
  try {
    return JSON.stringify({status: 'ok', sensitive: holdsSensitiveField(document)});
  } catch (e) {
    return JSON.stringify({status: 'error', error: String(e && e.message || e)});
  }
})())JS";

// Takes the selection from the focused frame if the page can reach its document, otherwise from
// the top document. Text selected in an input or textarea is read through its offsets, since the
// document's selection need not contain it; some input types give null or throw there, and the
// script then falls back to the document's selection. The page's copy engine is used only for the
// top window, `execCommand` for a frame. A selection of nothing but white space is reported as no
// selection.
const char* const AIPageAnalysis::kSelectionCopyScript = R"JS((() => {
  let sourceWindow = window;
  let sourceDocument = document;
  try {
    const focused = document.activeElement;
    if (focused && focused.tagName === 'IFRAME' && focused.contentWindow && focused.contentDocument) {
      sourceWindow = focused.contentWindow;
      sourceDocument = focused.contentDocument;
    }
  } catch (e) {
    sourceWindow = window;
    sourceDocument = document;
  }
  const hasContent = (text) => /\S/.test(text);
  const field = sourceDocument.activeElement;
  if (field && (field.tagName === 'INPUT' || field.tagName === 'TEXTAREA')) {
    let start = null;
    let end = null;
    try { start = field.selectionStart; end = field.selectionEnd; } catch (e) {}
    if (typeof start === 'number' && typeof end === 'number' && end > start) {
      const text = String(field.value).substring(start, end);
      try { sourceDocument.execCommand('copy'); } catch (e) {}
      return JSON.stringify({text, copiedByPage: true, hasSelection: hasContent(text)});
    }
  }
  let text = '';
  try {
    const selection = sourceWindow.getSelection();
    if (selection && !selection.isCollapsed) text = selection.toString();
  } catch (e) {
    text = '';
  }
  if (!hasContent(text)) return JSON.stringify({text: '', copiedByPage: false, hasSelection: false});
  let copiedByPage = false;
  try {
    if (sourceWindow === window && window.VeritaglassPageCopy) {
      const copied = window.VeritaglassPageCopy.copySelection(location.href);
      copiedByPage = !!(copied && copied.copiedByPage);
    } else {
      copiedByPage = !!sourceDocument.execCommand('copy');
    }
  } catch (e) {
    copiedByPage = false;
  }
  return JSON.stringify({text, copiedByPage, hasSelection: true});
})())JS";

// Throwing makes the evaluation fail, which `copied` turns into the error ending. `hasSelection`
// is fixed to true here, so a blank page is caught only by the test for empty text in `copied`.
const char* const AIPageAnalysis::kPageCopyScript = R"JS((() => {
  if (!window.VeritaglassPageCopy) throw new Error('copy_engine_unavailable');
  const copied = window.VeritaglassPageCopy.selectAndCopy(location.href, {manual: true, restoreAfterMs: 1200}) || {};
  return JSON.stringify({
    text: typeof copied.text === 'string' ? copied.text : '',
    copiedByPage: !!copied.copiedByPage,
    hasSelection: true
  });
})())JS";

// The guard makes this a harmless no-op on a page without the overlay object. Both callers ignore
// the script's result.
const char* const AIPageAnalysis::kClosingOverlayScript =
    "window.VeritaglassOverlay && window.VeritaglassOverlay.show('done')";

namespace {

// Holds an empty function until a writer is installed, so it has to be tested before it is called.
std::function<void(const std::string&)>& clipboardWriter() {
    static std::function<void(const std::string&)> writer;
    return writer;
}

std::string interfaceLanguage() { return SettingsStore::shared()->browserLanguage.get(); }

ModuleResult flowResult(LightStatus status, std::string summary, std::string advice = {}) {
    ModuleResult r;
    r.status = status;
    r.summary = std::move(summary);
    r.advice = std::move(advice);
    return r;
}

ModuleResult noKeyResult(const std::string& lang) {
    return flowResult(LightStatus::disabled,
                      tr(lang, "AI analysis is disabled. Enter a token, test the connection, and enable AI analysis.",
                         "ИИ-анализ выключен. Введите токен, проверьте подключение и включите ИИ-анализ."));
}

ModuleResult blockedResult(const std::string& lang) {
    return flowResult(LightStatus::disabled,
                      tr(lang,
                         "AI analysis was blocked because the page contains a password or one-time-code field. "
                         "No page text was sent.",
                         "ИИ-анализ заблокирован: на странице есть поле пароля или одноразового кода. Текст "
                         "страницы не отправлялся."));
}

// Uses the status `pending`, unlike the other fixed results here, since the user can go on by
// selecting text and clicking again.
ModuleResult emptyCopyResult(const std::string& lang) {
    return flowResult(LightStatus::pending,
                      tr(lang, "Select text on the page first. Only the current selection will be analyzed.",
                         "Сначала выделите текст на странице. Будет проанализировано только текущее выделение."),
                      tr(lang, "Select the required passage and click AI Sec again.",
                         "Выделите нужный фрагмент и снова нажмите «AI Sec»."));
}

ModuleResult failureResult(const std::string& lang) {
    return flowResult(LightStatus::disabled,
                      tr(lang, "AI analysis could not be completed because of a provider connection or response error.",
                         "ИИ-анализ не выполнен из-за ошибки подключения или ответа провайдера."),
                      tr(lang, "Check the token and connection in Veritaglass Settings.",
                         "Проверьте токен и подключение в настройках Veritaglass."));
}

// One run of the flow. It keeps itself alive through the callbacks it hands out and holds the
// engine weakly: a closed tab's engine is not kept for the sake of an analysis.
class Flow : public std::enable_shared_from_this<Flow> {
public:
    Flow(std::weak_ptr<BrowserEngine> engine, SecurityModule module, std::function<void(ModuleResult)> reply)
        : engine_(std::move(engine)), module_(module), reply_(std::move(reply)) {}

    // The object must already be owned by a shared pointer, because `shared_from_this` is called
    // here; that is why the work does not begin in the constructor. Without a usable key the reply
    // comes at once and no script runs in the page.
    void start() {
        lang_ = interfaceLanguage();
        const auto key = AIProviderAccess::currentKeyIfReady();
        if (!key) return finish(noKeyResult(lang_));
        key_ = *key;
        evaluate(AIPageAnalysis::kSensitiveFieldCheckScript,
                 [self = shared_from_this()](BrowserEngine::ScriptResult r) { self->sensitiveChecked(r); });
    }

private:
    bool isPage() const { return module_ == SecurityModule::aiPage; }

    // With the engine gone, `then` is called at once with a failed result, so the chain still
    // reaches its end. If that happens at the copy step, `copied` sees `ok` as false,
    // `errorEnding` comes back through here for the closing script, fails the same way and still
    // calls `finish`.
    void evaluate(const std::string& script, std::function<void(BrowserEngine::ScriptResult)> then) {
        auto engine = engine_.lock();
        if (!engine) return then(BrowserEngine::ScriptResult{false, std::nullopt, "The tab is gone."});
        engine->evaluate(script, std::move(then));
    }

    // A missing engine only skips the drawing. `then` runs all the same, as the next step of the
    // flow hangs on it.
    void overlay(const std::string& phase, const std::string& text, std::function<void()> then) {
        auto engine = engine_.lock();
        if (!engine) return then();
        showCopyOverlay(*engine, phase, text, std::move(then));
    }

    // The result travels inside the callback and is delivered after the closing script has
    // answered, whether or not that script succeeded.
    void closeOverlayAndFinish(ModuleResult result) {
        evaluate(AIPageAnalysis::kClosingOverlayScript,
                 [self = shared_from_this(), result = std::move(result)](const BrowserEngine::ScriptResult&) mutable {
                     self->finish(std::move(result));
                 });
    }

    void sensitiveChecked(const BrowserEngine::ScriptResult& r) {
        // Only an explicit "no sensitive field" lets the text be read: a failed check, an
        // unreadable answer or a frame the page may not read all block.
        bool clear = false;
        if (r.ok && r.string) {
            // With exceptions switched off, unreadable text parses to a discarded value that is
            // not an object. A missing field reads as null, and the comparison with `json(false)`
            // is strict about type, so neither 0 nor "false" clears the page.
            const json answer = json::parse(*r.string, nullptr, false);
            clear = answer.is_object() && answer.value("status", json()) == "ok" &&
                    answer.value("sensitive", json()) == json(false);
        }
        if (!clear) return finish(blockedResult(lang_));
        auto copied = [self = shared_from_this()](BrowserEngine::ScriptResult c) { self->copied(c); };
        // A selection is copied without an announcement, while a whole page shows the "selecting"
        // overlay first and starts its copy script when that call has returned.
        if (!isPage()) return evaluate(AIPageAnalysis::kSelectionCopyScript, std::move(copied));
        overlay("selecting", tr(lang_, "📋 Selecting the entire page (Ctrl+A)…", "📋 Выделение всей страницы (Ctrl+A)…"),
                [self = shared_from_this(), copied = std::move(copied)]() mutable {
                    self->evaluate(AIPageAnalysis::kPageCopyScript, std::move(copied));
                });
    }

    void copied(const BrowserEngine::ScriptResult& r) {
        const auto payload = AIPageAnalysis::copyPayload(r);
        // A failed evaluation also leaves `payload` empty, so this test must come before the next
        // one. Otherwise every script failure would be logged as an invalid copy result.
        if (!r.ok) return errorEnding(false);
        if (!payload) return copyFailed(BrowserEngine::CopyError::invalidResult);
        if (!payload->hasSelection || trimmedText(payload->text).empty()) {
            return closeOverlayAndFinish(emptyCopyResult(lang_));
        }
        // Kept in a member because `send` runs only after two further overlay calls have come
        // back. The text is stored untrimmed; trimming above serves only the emptiness test.
        text_ = payload->text;
        if (auto& write = clipboardWriter()) write(text_);
        const std::string copiedText = isPage()
                                           ? tr(lang_, "✓ Entire page copied (Ctrl+C)", "✓ Вся страница скопирована (Ctrl+C)")
                                           : tr(lang_, "✓ Selected passage copied (Ctrl+C)",
                                                "✓ Выделенный фрагмент скопирован (Ctrl+C)");
        // The overlays are nested so that they appear in order, and the request starts only after
        // the second call has returned.
        overlay("copied", copiedText, [self = shared_from_this()] {
            self->overlay("analyzing",
                          tr(self->lang_, "🤖 AI is analyzing the copied text…", "🤖 ИИ анализирует скопированный текст…"),
                          [self] { self->send(); });
        });
    }

    void send() {
        const std::string scope = isPage() ? "page" : "section";
        ProviderClient::analyzeAI(text_, scope, interfaceLanguage(), key_,
                                  [self = shared_from_this(), scope](ProviderClient::AnalysisOutcome outcome) {
                                      if (!outcome.result) {
                                          // Only an `unauthorized` error counts as a rejected key.
                                          // Any other failure, or a missing error, ends the run
                                          // with the verification left in place.
                                          const bool rejected =
                                              outcome.error &&
                                              outcome.error->kind == ProviderClient::ProviderError::Kind::unauthorized;
                                          return self->errorEnding(rejected);
                                      }
                                      outcome.result->scope = scope;
                                      self->closeOverlayAndFinish(std::move(*outcome.result));
                                  });
    }

    // An answer that is not copied text ends the flow like any other failure; the reason goes
    // only to the debug log, never to the page's result.
    void copyFailed(BrowserEngine::CopyError error) {
        g_debug("AI analysis: %s", BrowserEngine::description(error, "en").c_str());
        errorEnding(false);
    }

    // The key is dropped before `finish`, so code run by the reply already sees AI analysis
    // switched off.
    void errorEnding(bool keyRejected) {
        evaluate(AIPageAnalysis::kClosingOverlayScript, [self = shared_from_this(), keyRejected](const auto&) {
            // A rejected key is forgotten, so the next scans show the no-key result until the
            // user verifies a key again; other errors leave it alone.
            if (keyRejected) AIProviderAccess::invalidate();
            self->finish(failureResult(self->lang_));
        });
    }

    void finish(ModuleResult result) {
        if (!reply_) return;
        // The callback is moved out and the member cleared before the call, because a moved-from
        // function has no guaranteed state. A second `finish`, even one made from inside the
        // reply, then returns at the test above.
        auto reply = std::move(reply_);
        reply_ = nullptr;
        reply(std::move(result));
    }

    std::weak_ptr<BrowserEngine> engine_;
    SecurityModule module_;
    std::function<void(ModuleResult)> reply_;
    std::string lang_;
    // Read once in `start` and used in `send`, so one run keeps the same key even if the settings
    // change meanwhile.
    std::string key_;
    std::string text_;
};

}  // namespace

void analyzeWithProvider(std::weak_ptr<BrowserEngine> engine, std::weak_ptr<BrowserTab>, SecurityModule module,
                         std::function<void(ModuleResult)> reply) {
    // This temporary pointer ends with the statement. From then on the run lives only through the
    // callbacks it has handed out, and it is destroyed with the last of them.
    std::make_shared<Flow>(std::move(engine), module, std::move(reply))->start();
}

std::string javaScriptString(const std::string& text) {
    try {
        // Dumping a one-element array gives the quoted, escaped string between brackets, which are
        // then cut off: `a"b` dumps as `["a\"b"]` and leaves `"a\"b"`. Text that is not valid
        // UTF-8 makes `dump` throw, which leads to the empty literal.
        const std::string array = json::array({text}).dump();
        return array.substr(1, array.size() - 2);
    } catch (const json::exception&) {
        return "\"\"";
    }
}

void showCopyOverlay(BrowserEngine& engine, const std::string& phase, const std::string& text,
                     std::function<void()> done) {
    // `phase` goes between single quotes without escaping, so it must contain no quote or
    // backslash. `text` may hold anything, as it passes through `javaScriptString`.
    const std::string script = "window.VeritaglassOverlay && window.VeritaglassOverlay.show('" + phase + "', " +
                               javaScriptString(text) + ")";
    engine.evaluate(script, [done = std::move(done)](const BrowserEngine::ScriptResult&) {
        if (done) done();
    });
}

std::optional<AIPageAnalysis::CopyPayload> AIPageAnalysis::copyPayload(const BrowserEngine::ScriptResult& answer) {
    if (!answer.ok || !answer.string) return std::nullopt;
    const json value = json::parse(*answer.string, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    // Fields that are missing or of the wrong type keep their defaults. An answer of `{}`
    // therefore gives empty text with `hasSelection` true, and `copied` treats it as an empty
    // copy. `copiedByPage` is not read.
    CopyPayload payload;
    const auto text = value.find("text");
    if (text != value.end() && text->is_string()) payload.text = text->get<std::string>();
    const auto hasSelection = value.find("hasSelection");
    if (hasSelection != value.end() && hasSelection->is_boolean()) payload.hasSelection = hasSelection->get<bool>();
    return payload;
}

void AIPageAnalysis::setClipboardWriter(std::function<void(const std::string&)> writer) {
    clipboardWriter() = std::move(writer);
}

}  // namespace morvela
