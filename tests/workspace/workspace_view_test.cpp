// The workspace page policy and the automation run on a real web view: which fields real pages
// offer (sizes, styles, frames, shadow trees, labels), what the writer does to them and what the
// page sees of it, the CAPTCHA test, the token across reloads and newer passes, and whole runs
// against the loopback fake AI service.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/ai_provider_access.hpp"
#include "analysis/provider_client.hpp"
#include "core/browser_tab.hpp"
#include "core/keychain_store.hpp"
#include "tests/ai/fake_ai_service.hpp"
#include "tests/engine/engine_env.hpp"
#include "tests/support/pointer_input.hpp"
#include "workspace/halcyra_account.hpp"
#include "workspace/workspace_automation.hpp"

namespace morvela {
namespace {

using Json = nlohmann::json;
using test::waitUntil;
namespace Automation = WorkspaceAutomation;

// Gives fields a known box of 220 by 26 pixels, and editable elements 220 by 40, so size rules see
// the same numbers whatever the default font. A test that wants another size sets it inline, which
// wins over this sheet.
const char* kStyle =
    "<style>input,textarea,select{display:block;width:220px;height:26px;margin:2px}"
    "[contenteditable]{display:block;width:220px;height:40px}</style>";

// Reports to the page's own world every input and change event that reaches the document.
const char* kEventLog =
    "<script>window.__events = [];"
    "['input', 'change'].forEach(t => document.addEventListener(t, e => "
    "window.__events.push(t + ':' + (e.target.name || e.target.id))));</script>";

// The event log comes last in the body, so scripts inside the body run before its listeners exist.
// Title and body go in as raw markup, with no escaping.
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title + "</title>" + kStyle +
           "</head><body>" + body + kEventLog + "</body></html>";
}

// Values and labels differ on purpose: option 3 has the value "o3" and the label "Option 3", so a
// test can tell which of the two was reported or matched.
std::string selectWithOptions(int n) {
    std::string html = "<select name=choice>";
    for (int i = 0; i < n; ++i) html += "<option value=o" + std::to_string(i) + ">Option " + std::to_string(i) + "</option>";
    return html + "</select>";
}

// Fixture that joins a real web view, a local page server and a fake AI service. Tests either
// drive the steps by hand (policy, then apply or call) or use run for the whole path from reading
// the page to writing the answers.
class WorkspaceViewTest : public test::EngineEnv {
protected:
    void SetUp() override {
        EngineEnv::SetUp();
        // Sends the provider client to the loopback fake, so whole runs stay on this machine.
        defaults->set(ProviderClient::kBaseAddressDefaultsKey, service.baseAddress());
        HalcyraAccount::shared()->aiEnabled = true;
        // The key and its fingerprint are made from the same text, so the two agree; change them
        // together. A failed assertion here also keeps the test body from running.
        ASSERT_TRUE(KeychainStore::shared().set("tok-view", AIProviderAccess::kKeyAccount));
        defaults->set(AIProviderAccess::kFingerprintDefaultsKey, AIProviderAccess::fingerprint("tok-view"));
    }

    std::shared_ptr<BrowserTab> open(const std::string& path, const std::string& html) {
        // The page must be registered before the tab asks for it. It stays registered, which is
        // what lets later tests reload the same address.
        server.page(path, html);
        return openTab(server.url(path));
    }

    // Evaluates in the workspace's client world.
    BrowserEngine::ScriptResult client(const std::shared_ptr<BrowserTab>& tab, const std::string& script) {
        std::optional<BrowserEngine::ScriptResult> out;
        // The result arrives through a callback, so the wait below turns the asynchronous call
        // into a plain return value that tests can compare in line.
        Automation::evaluate(script, tab->residentEngine, [&](BrowserEngine::ScriptResult r) { out = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); })) << script;
        // On a timeout the expectation has already recorded the failure with the script's text,
        // and the caller goes on with a default result.
        return out.value_or(BrowserEngine::ScriptResult{});
    }
    std::string clientText(const std::shared_ptr<BrowserTab>& tab, const std::string& script) {
        auto r = client(tab, script);
        // Three outcomes fit in one string: the text itself, a marker for a script that worked but
        // gave no string, and the error. A failed comparison then shows what happened. Scripts
        // that yield numbers or objects need String(...) around them.
        return r.string.value_or(r.ok ? "(not a text)" : "error: " + r.error);
    }
    // Evaluates in the page's own world.
    std::string pageText(const std::shared_ptr<BrowserTab>& tab, const std::string& script) {
        // Carries the answer out of the callback below. That callback has to be a plain C function
        // pointer, so it cannot capture and receives this struct through its data argument
        // instead.
        struct Out {
            bool done = false;
            std::string text;
        } out;
        // Length -1 means the script ends at its null byte, and a null world name selects the
        // page's own world, where page scripts keep their variables.
        webkit_web_view_evaluate_javascript(
            engineOf(tab)->view(), script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* o = static_cast<Out*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
                // Any result other than a string leaves the text empty without an error. Scripts
                // run for their effect end in '' so that they still yield a string.
                if (value && jsc_value_is_string(value)) {
                    gchar* s = jsc_value_to_string(value);
                    o->text = s;
                    g_free(s);
                } else if (error) {
                    o->text = std::string("error: ") + error->message;
                }
                // Both the error and the value belong to the caller of the finish function and are
                // released here; the text was copied out before.
                if (error) g_error_free(error);
                if (value) g_object_unref(value);
                o->done = true;
            },
            &out);
        EXPECT_TRUE(waitUntil([&] { return out.done; })) << script;
        return out.text;
    }

    // Runs the policy script, which also starts a new pass in the page: it issues a new token and
    // sets the field numbers that apply and call refer to. Call it before either of them, and
    // again after a reload.
    Json policy(const std::shared_ptr<BrowserTab>& tab) {
        const auto r = client(tab, Automation::policyScript());
        EXPECT_TRUE(r.ok && r.string) << r.error;
        // The raw text is kept because parsing loses the order of the keys: this Json type stores
        // objects sorted by name. If the script failed, "null" parses to an empty value rather
        // than throwing.
        lastPolicyText = r.string.value_or("null");
        return Json::parse(lastPolicyText);
    }
    std::string apply(const std::shared_ptr<BrowserTab>& tab, const std::string& index, const Json& value) {
        // Calls the writer directly, without a token. The index is pasted in as script source, so
        // it may be "1.5" or a whole expression. The value is dumped as JSON, which quotes strings
        // and leaves a number such as 5 a number.
        return clientText(tab, "globalThis.__morvelaWorkspace.apply(" + index + ", " + value.dump() + ")");
    }
    std::string call(const std::shared_ptr<BrowserTab>& tab, const std::string& token, int index, const std::string& value) {
        // Takes the path with the token check, using the script the automation itself builds. A
        // token that is not from the current pass gives "changed" instead of a write.
        return clientText(tab, *Automation::applyCallScript(token, std::to_string(index), value).value);
    }
    static int indexOf(const Json& answer, const std::string& label) {
        // The first field with the label wins, and the result is its id, not its position in the
        // loop. A missing label fails the test and gives -1, which the writer refuses with "skip".
        for (const auto& f : answer["fields"]) {
            if (f["label"] == label) return f["id"];
        }
        ADD_FAILURE() << "no field " << label;
        return -1;
    }
    static std::vector<std::string> labels(const Json& answer) {
        std::vector<std::string> out;
        // Labels keep the order of the answer, so comparing the whole list checks both which
        // fields are offered and their order.
        for (const auto& f : answer["fields"]) out.push_back(f["label"]);
        return out;
    }

    std::optional<WorkspaceResult<int>> run(const std::shared_ptr<BrowserTab>& tab, bool comment,
                                            const std::string& instruction = "") {
        // Stays empty if the run does not finish in time, which is why callers test the optional
        // before they look at the result inside it.
        std::optional<WorkspaceResult<int>> out;
        Automation::run(tab->residentEngine, profile, comment, instruction, false,
                        [&](WorkspaceResult<int> r) { out = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out;
    }

    // The framework builds a new fixture object for each test, so the list of recorded requests
    // starts empty every time.
    test::FakeAIService service;
    std::string lastPolicyText;
    WorkProfile profile{.name = "Anna Petrova", .notes = "Email anna@example.com. Friendly."};
};

TEST_F(WorkspaceViewTest, OnlyVisibleFreeTextFieldsWithoutSecretsAreOffered) {
    // Longer than the 300 characters a label may have, to show the cut.
    const std::string longLabel(350, 'L');
    // Mixes fields to offer with fields to leave out. Secrets are marked in different ways: by
    // type, by name, by autocomplete, and by Russian labels meaning "password" and "card number".
    // Others are hidden, inert, disabled, read-only, too small, of a type that takes no free text,
    // or inside a frame or shadow tree.
    auto tab = open("/form", page("Sign up",
        "<h2>Create account</h2><h1>Later heading</h1>"
        "<form action=/submitted method=post>"
        "<label for=user>User name</label><input id=user name=username>"
        "<input type=password name=pw>"
        "<input name=otp placeholder=Code>"
        "<input name=pay autocomplete=cc-number>"
        "<input name=code2 autocomplete=one-time-code>"
        "<input name=sec autocomplete=current-password>"
        "<label>Пароль <input name=ru1 type=text></label>"
        "<label for=ru2>Номер карты</label><input id=ru2 name=x2>"
        "<div aria-hidden=true><input name=hidden1></div>"
        "<div inert><input name=inert1></div>"
        "<input name=dis disabled><input name=ro readonly>"
        "<input name=tiny style='width:10px;height:10px'>"
        "<input name=clear style='opacity:0'>"
        "<input name=gone style='visibility:hidden'>"
        "<input type=checkbox name=cb><input type=radio name=rb><input type=hidden name=h><input type=submit name=go>"
        "<input type=date name=d><input type=number name=n><input type=email name=e><input type=tel name=t>"
        "<input type=search name=s>" + selectWithOptions(150) +
        "<iframe srcdoc='<input name=inframe>'></iframe><div id=host></div>"
        "<div contenteditable=true id=editor></div><div contenteditable='' id=editor2></div>"
        "<input aria-label='Aria name' name=arianame><input placeholder=Place name=placename>"
        "<input name=onlyname><input id=onlyid>"
        "<label for=long>" + longLabel + "</label><input id=long>"
        "<textarea name=comment_body></textarea>"
        "</form><p>Body text.</p>"
        "<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML = '<input name=inshadow>';</script>"));
    const Json answer = policy(tab);
    EXPECT_EQ(answer["challenge"], false);
    // Shows where a label comes from: a label element, aria-label and placeholder are each used
    // ahead of the name ("Aria name", not "arianame"), and the id serves when there is no name.
    // The 350 letters come back as 300.
    EXPECT_EQ(labels(answer), (std::vector<std::string>{"User name", "d", "n", "e", "t", "s", "choice", "editor",
                                                         "Aria name", "Place", "onlyname", "onlyid",
                                                         std::string(300, 'L'), "comment_body"}));
    // The answer's keys come in their fixed order.
    const auto at = [&](const char* key) { return lastPolicyText.find(std::string("\"") + key + "\":"); };
    // Position 1 is directly after the opening brace, so this key is the first in the answer.
    EXPECT_EQ(at("challenge"), 1u);
    EXPECT_LT(at("challenge"), at("token"));
    EXPECT_LT(at("token"), at("fields"));
    EXPECT_LT(at("fields"), at("context"));
    // Ids run from 0 without gaps in list order. The checks below rely on this when they use an id
    // from indexOf as an array index.
    for (int id = 0; id < static_cast<int>(answer["fields"].size()); ++id) EXPECT_EQ(answer["fields"][id]["id"], id);

    const Json& user = answer["fields"][0];
    EXPECT_EQ(user["tag"], "INPUT");
    EXPECT_EQ(user["type"], "text");
    EXPECT_FALSE(user.contains("options"));
    const Json& choice = answer["fields"][indexOf(answer, "choice")];
    EXPECT_EQ(choice["type"], "select-one");
    // Of the 150 options the first 100 are reported. This has to be an assertion because the next
    // line reads element 99.
    ASSERT_EQ(choice["options"].size(), 100u);
    EXPECT_EQ(choice["options"][99], (Json{{"value", "o99"}, {"label", "Option 99"}}));
    const Json& editor = answer["fields"][indexOf(answer, "editor")];
    EXPECT_EQ(editor["tag"], "DIV");
    // A div has no type of its own, so the answer holds an empty string rather than leaving the
    // key out.
    EXPECT_EQ(editor["type"], "");
    EXPECT_EQ(answer["fields"][indexOf(answer, "comment_body")]["type"], "textarea");

    EXPECT_EQ(answer["context"]["title"], "Sign up");
    // The h2 stands before the h1 in the page and is the one taken: document order decides, not
    // the heading's level.
    EXPECT_EQ(answer["context"]["heading"], "Create account");
    EXPECT_TRUE(answer["context"]["snippet"].get<std::string>().starts_with("Create account"));
    EXPECT_TRUE(std::regex_match(answer["token"].get<std::string>(),
                                 std::regex("[0-9a-f]{1,8}-[0-9a-f]{1,8}-[0-9a-f]{1,8}-[0-9a-f]{1,8}")));
    // The comment goes to the field named for it.
    EXPECT_EQ(clientText(tab, "String(globalThis.__morvelaWorkspace.commentID)"),
              std::to_string(indexOf(answer, "comment_body")));
    // Neither the page nor the browser's analysis world can see the global.
    EXPECT_EQ(pageText(tab, "typeof window.__morvelaWorkspace"), "undefined");
    EXPECT_EQ(eval(tab, "typeof window.__morvelaWorkspace"), "undefined");
}

// Looking at a field's own style and box is not enough here. An ancestor's opacity does not show
// in the field's computed style, and a clipped field still reports its full box. The reverse also
// matters: visibility can be turned back on inside a hidden block, and controls in the first
// legend of a disabled fieldset stay usable.
TEST_F(WorkspaceViewTest, FieldsAPersonCannotSeeOrUseAreNotOffered) {
    // Every field here is a full 220 x 26 box the page's layout hides, fades, clips or disables;
    // the ones named "shown..." are what a person does see.
    auto tab = open("/hidden", page("Hidden",
        "<form action=/submitted>"
        "<input name=shown>"
        "<input name=offLeft style='position:absolute;left:-9999px'>"
        "<input name=offTop style='position:absolute;top:-600px'>"
        "<input name=fixedAway style='position:fixed;top:-300px'>"
        "<div style='opacity:0'><div><input name=fadedAncestor></div></div>"
        "<div style='width:0;height:0;overflow:hidden'><input name=zeroBox></div>"
        "<div style='position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)'><input name=srOnly></div>"
        "<input name=clipRect style='position:absolute;clip:rect(0px,0px,0px,0px)'>"
        "<div style='height:30px;overflow:hidden'><div style='height:200px'></div><input name=cutOff></div>"
        "<div style='clip-path:inset(50%)'><input name=clipInset></div>"
        "<div style='clip-path:circle(0)'><input name=clipCircle></div>"
        "<svg width=0 height=0 style='position:absolute'><clipPath id=nothing><rect width=0 height=0></rect></clipPath></svg>"
        "<div style='clip-path:url(#nothing)'><input name=clipReference></div>"
        "<fieldset disabled><legend>Off</legend><input name=inDisabledFieldset>"
        "<div contenteditable=true id=editorInDisabledFieldset></div></fieldset>"
        "<div style='visibility:hidden'><input name=hiddenAncestor></div>"
        "<input name=masked style='-webkit-text-security:disc'>"
        "<div style='-webkit-text-security:circle'><textarea name=maskedByAncestor></textarea></div>"
        // What stays: a box the user scrolls to, a field that shows itself again inside a hidden
        // block, one positioned out of a clipping block that is not its containing block, the
        // first legend of a disabled fieldset, a clip-path that keeps the box, a field below the
        // fold of a long page.
        "<div style='height:60px;overflow:auto'><div style='height:300px'></div><input name=shownInScroller></div>"
        "<div style='visibility:hidden'><input name=shownAgain style='visibility:visible'></div>"
        "<div style='width:0;height:0;overflow:hidden'><input name=shownEscaping style='position:absolute;left:400px;top:10px'></div>"
        "<fieldset disabled><legend><input name=shownInLegend></legend></fieldset>"
        "<div style='clip-path:inset(0px)'><input name=shownInsetZero></div>"
        "<div style='height:3000px'></div><input name=shownBelowTheFold>"
        "</form>"));
    const Json answer = policy(tab);
    // These positions are the ids used below: 0 is "shown", 1 is "shownInScroller" and 2 is
    // "shownAgain".
    EXPECT_EQ(labels(answer), (std::vector<std::string>{"shown", "shownInScroller", "shownAgain", "shownEscaping",
                                                         "shownInLegend", "shownInsetZero", "shownBelowTheFold"}));

    // A field the page hides after the pass is not written either.
    pageText(tab, "document.querySelector('[name=shown]').style.cssText = 'position:absolute;left:-9999px'; ''");
    // The field was offered by the pass, so this refusal shows that the writer looks at its state
    // again at the moment of writing.
    EXPECT_EQ(apply(tab, "0", "Anna"), "skip");
    pageText(tab, "document.querySelector('[name=shownInScroller]').style.webkitTextSecurity = 'disc'; ''");
    EXPECT_EQ(apply(tab, "1", "Anna"), "skip");
    // An untouched field of the same pass still takes its value, so the two refusals above come
    // from those fields and not from the pass as a whole.
    EXPECT_EQ(apply(tab, "2", "Anna"), "ok");
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=shown]').value + '|' + "
                              "document.querySelector('[name=shownInScroller]').value"), "|");
}

// Filling has to fire change and input events, and page handlers may answer them by sending the
// form. This runs the whole automation against such pages and checks that nothing leaves, then
// that the person's own click still works.
TEST_F(WorkspaceViewTest, FillingNeverSendsTheForm) {
    // Each form tries to send itself once the workspace writes into it: a change handler that
    // asks for submission, one that sends without a submit event, one that clicks the submit
    // button, an input handler that asks a moment later, and a page that sends by script from its
    // own submit listener.
    auto tab = open("/autosend", page("Auto-send",
        "<form id=f1 action=/sent1 method=post><input name=a onchange='tries++; this.form.requestSubmit()'></form>"
        "<form id=f2 action=/sent2><select name=b onchange='tries++; this.form.submit()'>"
        "<option value=x>x</option><option value=y>y</option></select></form>"
        "<form id=f3 action=/sent3><textarea name=c onchange=\"tries++; this.form.querySelector('button').click()\"></textarea>"
        "<button>Send</button></form>"
        "<form id=f4 action=/sent4><input name=d oninput='setTimeout(() => { tries++; this.form.requestSubmit(); }, 50)'></form>"
        "<form id=f5 action=/sent5><input name=e onchange='tries++; this.form.requestSubmit()'></form>"
        "<script>var tries = 0; window.__document = 'first';"
        "document.getElementById('f5').addEventListener('submit', (e) => {"
        "  e.preventDefault(); fetch('/sent6', {method: 'POST', body: new FormData(e.target)}); });</script>"));
    // Ids follow page order: a is 0, b is 1, c is 2, d is 3 and e is 4. The select starts on x, so
    // y is a real change.
    service.replyWithContent(R"([{"id":0,"value":"Anna"},{"id":1,"value":"y"},{"id":2,"value":"Hello"},)"
                             R"({"id":3,"value":"Riga"},{"id":4,"value":"Petrova"}])");
    const auto r = run(tab, false);
    ASSERT_TRUE(r && r->ok()) << (r && r->failure ? r->failure->detail : "");
    // All five fields count as written, although each of them sets off an attempt to send.
    EXPECT_EQ(*r->value, 5);
    // Every attempt has been made, the late one too.
    ASSERT_TRUE(waitUntil([&] { return pageText(tab, "String(tries)") == "5"; }))
        << pageText(tab, "String(tries) + ' ' + location.href");
    // A request the page makes now reaches the server after any the attempts would have made.
    pageText(tab, "fetch('/probe'); ''");
    ASSERT_TRUE(waitUntil([&] { return server.count("/probe") == 1; }));
    // The last path is the one the page would fetch from its own submit listener, so a zero there
    // means the listener did not get to send either.
    for (const char* path : {"/sent1", "/sent2", "/sent3", "/sent4", "/sent5", "/sent6"}) {
        EXPECT_EQ(server.count(path), 0) << path;
    }
    // Four of the forms use GET, so sending one would have moved the page to another address. The
    // mark on the window checks the same thing from inside the document.
    EXPECT_EQ(engineOf(tab)->currentURL()->absoluteString(), server.url("/autosend"));
    EXPECT_EQ(pageText(tab, "window.__document"), "first");
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=b]').value"), "y");

    // The person reviews the draft and sends it with their own click.
    ASSERT_TRUE(test::pointerClickOnPage(engineOf(tab)->widget(), 1.0,
                                         pageText(tab, test::elementCentreScript("#f3 button"))));
    // The form whose scripted button click was held back goes out once on a real pointer click on
    // that button. The hold must not outlast the filling.
    ASSERT_TRUE(waitUntil([&] { return server.count("/sent3") == 1; }));
    // Sending one form by hand does not let the held attempts of another one through.
    EXPECT_EQ(server.count("/sent1"), 0);
}

TEST_F(WorkspaceViewTest, FortyFieldsAtMostAndATextSnippetOf2500) {
    std::string body = "<p>" + std::string(3000, 'x') + "</p>";
    // Makes f0 to f54, which is 15 more than a pass may offer.
    for (int i = 0; i < 55; ++i) body += "<input name=f" + std::to_string(i) + ">";
    auto tab = open("/many", page("Many", body));
    const Json answer = policy(tab);
    ASSERT_EQ(answer["fields"].size(), 40u);
    EXPECT_EQ(answer["fields"][0]["label"], "f0");
    // The first 40 in page order are kept, so f39 is the last one and f40 to f54 are dropped.
    EXPECT_EQ(answer["fields"][39]["label"], "f39");
    EXPECT_EQ(answer["fields"][39]["id"], 39);
    // The text is plain ASCII, so bytes and characters agree and the cut from 3000 to 2500 can be
    // read from the string's size.
    EXPECT_EQ(answer["context"]["snippet"].get<std::string>().size(), 2500u);
    EXPECT_EQ(answer["context"]["heading"], "");
    // No text area, no editable element, no comment name: no comment field.
    EXPECT_EQ(clientText(tab, "String(globalThis.__morvelaWorkspace.commentID)"), "-1");
    // Passes the expression itself as the index. It evaluates to -1, so a page with no comment
    // field is refused and nothing is written.
    EXPECT_EQ(apply(tab, "globalThis.__morvelaWorkspace.commentID", "hello"), "skip");
}

TEST_F(WorkspaceViewTest, VisibleChallengesAreDetected) {
    // Pairs that differ mainly in size or visibility pin the rule down: a recaptcha frame 80
    // pixels high counts and one of 40 does not, and a widget 65 high counts while one of 50 does
    // not. A widget that holds just the badge frame is no challenge, although its box is large
    // enough.
    struct Case {
        const char* name;
        std::string title;
        std::string body;
        bool challenge;
    } cases[] = {
        {"nothing", "Form", "", false},
        {"waiting title", "Just a moment...", "", true},
        {"browser check title", "Checking your browser", "", true},
        {"challenge form", "Form", "<div id=challenge-form style='width:300px;height:100px'></div>", true},
        {"hidden challenge form", "Form", "<div id=challenge-form style='display:none;width:300px;height:100px'></div>", false},
        {"tall recaptcha frame", "Form", "<iframe src='/recaptcha/anchor' style='width:300px;height:80px'></iframe>", true},
        {"short recaptcha frame", "Form", "<iframe src='/recaptcha/anchor' style='width:300px;height:40px'></iframe>", false},
        {"turnstile widget", "Form", "<div class=cf-turnstile style='width:300px;height:65px'></div>", true},
        {"small widget", "Form", "<div class=h-captcha style='width:300px;height:50px'></div>", false},
        {"widget with a badge", "Form",
         "<div class=g-recaptcha style='width:304px;height:78px'><iframe title='reCAPTCHA badge' style='width:256px;height:60px'></iframe></div>",
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own address and an ordinary field, so the verdict depends on the
        // title or the widget and not on whether there is something to fill.
        auto tab = open("/challenge" + std::to_string(n++), page(c.title, c.body + "<input name=q>"));
        EXPECT_EQ(policy(tab)["challenge"], c.challenge) << c.name;
    }
}

TEST_F(WorkspaceViewTest, TheWriterSetsValuesTheWayTypingWouldAnnounceThem) {
    auto tab = open("/write", page("Write",
        "<form action=/submitted><input name=username><textarea name=about></textarea>" + selectWithOptions(5) +
        "<div contenteditable=true id=editor></div><input name=later></form>"
        // The page redefines the value property of its field and counts submissions.
        "<script>const u = document.querySelector('[name=username]');"
        "Object.defineProperty(u, 'value', {get() { return 'fake'; }, set(v) { window.__hijacked = v; }});"
        "window.__submits = 0; document.forms[0].addEventListener('submit', () => window.__submits++);</script>"));
    const Json answer = policy(tab);
    // The ids stay valid through the whole test because no second pass is made, even after the
    // page changes its fields.
    const int user = indexOf(answer, "username"), about = indexOf(answer, "about"), choice = indexOf(answer, "choice"),
              editor = indexOf(answer, "editor"), later = indexOf(answer, "later");
    // Reads in the client world, where the page's redefined value property is not in effect, so it
    // shows what the field really holds.
    const auto read = [&](const std::string& expression) { return clientText(tab, "String(" + expression + ")"); };

    EXPECT_EQ(apply(tab, std::to_string(user), "Anna"), "ok");
    EXPECT_EQ(read("document.querySelector('[name=username]').value"), "Anna");
    // The page's setter was not called. Script worlds have separate wrappers for the same element,
    // so a property defined in the page's world does not catch a write from the client world.
    EXPECT_EQ(pageText(tab, "String(window.__hijacked)"), "undefined");
    EXPECT_EQ(apply(tab, std::to_string(about), "Line 1\nLine 2"), "ok");
    EXPECT_EQ(read("document.querySelector('[name=about]').value"), "Line 1\nLine 2");
    // The option is chosen by its value "o3"; its label is "Option 3".
    EXPECT_EQ(apply(tab, std::to_string(choice), "o3"), "ok");
    EXPECT_EQ(read("document.querySelector('select').value"), "o3");
    // A value that names no option leaves the choice as it was, announcing nothing.
    EXPECT_EQ(apply(tab, std::to_string(choice), "nothing like it"), "skip");
    EXPECT_EQ(read("document.querySelector('select').value"), "o3");
    // The markup must arrive as literal text. The checks below find the tags in the text content
    // and no child elements.
    EXPECT_EQ(apply(tab, std::to_string(editor), "<b>bold</b>"), "ok");
    EXPECT_EQ(read("document.getElementById('editor').textContent"), "<b>bold</b>");
    EXPECT_EQ(read("document.getElementById('editor').children.length"), "0");
    // Four successful writes give eight events, input before change for each field. The refused
    // choice added none, otherwise a second pair for it would stand before the editor's.
    EXPECT_EQ(pageText(tab, "window.__events.join(' ')"),
              "input:username change:username input:about change:about input:choice change:choice "
              "input:editor change:editor");
    EXPECT_EQ(read("document.activeElement.id"), "editor");

    // What is refused, and the limit of a value.
    EXPECT_EQ(apply(tab, "-1", "x"), "skip");
    EXPECT_EQ(apply(tab, "99", "x"), "skip");
    EXPECT_EQ(apply(tab, "1.5", "x"), "skip");
    EXPECT_EQ(apply(tab, std::to_string(later), 5), "skip");
    // The limit is inclusive: 10001 characters are refused whole rather than cut, and 10000 are
    // written.
    EXPECT_EQ(apply(tab, std::to_string(later), std::string(10001, 'v')), "skip");
    EXPECT_EQ(apply(tab, std::to_string(later), std::string(10000, 'v')), "ok");
    // Fields the page changed after the pass: disabled, turned into a password field.
    pageText(tab, "document.querySelector('[name=about]').disabled = true; "
                  "document.querySelector('[name=later]').type = 'password'; ''");
    EXPECT_EQ(apply(tab, std::to_string(about), "again"), "skip");
    EXPECT_EQ(apply(tab, std::to_string(later), "secret?"), "skip");
    // The refused write left the earlier 10000 characters in place instead of clearing them.
    EXPECT_EQ(read("document.querySelector('[name=later]').value"), std::string(10000, 'v'));
    // A CAPTCHA that appears later stops every write, whatever the index.
    pageText(tab, "const c = document.createElement('div'); c.className = 'g-recaptcha'; "
                  "c.style.cssText = 'width:304px;height:78px'; document.body.prepend(c); ''");
    EXPECT_EQ(apply(tab, std::to_string(user), "x"), "captcha");
    // An index of -1 gave "skip" before the widget appeared and gives "captcha" now, so the
    // challenge test comes before the index test.
    EXPECT_EQ(apply(tab, "-1", "x"), "captcha");
    EXPECT_EQ(pageText(tab, "String(window.__submits)"), "0");
    EXPECT_EQ(server.count("/submitted"), 0);
}

TEST_F(WorkspaceViewTest, WritesOfAnOlderPassOrAReplacedDocumentAreRefused) {
    auto tab = open("/token", page("Token", "<input name=a>"));
    // A token ties a write to the pass that numbered the fields. Without it, an answer meant for
    // an earlier state of the page could land in whatever field now has that number.
    const std::string first = policy(tab)["token"];
    EXPECT_EQ(call(tab, first, 0, "one"), "ok");
    const std::string second = policy(tab)["token"];
    EXPECT_NE(first, second);
    // The document is the same and the field still exists; the newer pass alone makes the first
    // token stale.
    EXPECT_EQ(call(tab, first, 0, "two"), "changed");
    EXPECT_EQ(call(tab, second, 0, "two"), "ok");
    engineOf(tab)->reload();
    // Without this wait the next call could still reach the old document, where the second token
    // is valid.
    ASSERT_TRUE(waitLoaded(tab));
    // The state the pass left in the client world went away with the old document, so even the
    // latest token no longer matches.
    EXPECT_EQ(call(tab, second, 0, "three"), "changed");
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=a]').value"), "");
}

TEST_F(WorkspaceViewTest, AFormIsFilledForReviewAndNeverSubmitted) {
    auto tab = open("/apply", page("Apply",
        "<form action=/submitted method=post><input name=fullname><input type=email name=email>"
        "<input type=password name=pw><textarea name=about></textarea><button>Send</button></form>"
        "<script>window.__submits = 0; document.forms[0].addEventListener('submit', () => window.__submits++);</script>"));
    // The reply has prose before its array, which the parser must skip. The password field is not
    // numbered, so ids 0 to 2 are fullname, email and about, and id 3 names no field.
    service.replyWithContent("Here you are:\n[{\"id\":0,\"value\":\"Anna Petrova\"},{\"id\":1,\"value\":\"anna@example.com\"},"
                             "{\"id\":2,\"value\":\"I like forms.\"},{\"id\":3,\"value\":\"hunter2\"}]");
    const auto r = run(tab, false);
    ASSERT_TRUE(r && r->ok()) << (r && r->failure ? r->failure->detail : "");
    // Three of the four answers are counted; the one with the unknown id is dropped without
    // failing the run.
    EXPECT_EQ(*r->value, 3);
    const auto value = [&](const std::string& name) {
        return clientText(tab, "document.querySelector('[name=" + name + "]').value");
    };
    EXPECT_EQ(value("fullname"), "Anna Petrova");
    EXPECT_EQ(value("email"), "anna@example.com");
    EXPECT_EQ(value("about"), "I like forms.");
    EXPECT_EQ(value("pw"), "");
    EXPECT_EQ(pageText(tab, "String(window.__submits)"), "0");
    EXPECT_EQ(server.count("/submitted"), 0);
    // The password field was never described to the service.
    ASSERT_EQ(service.requests.size(), 1u);
    const std::string prompt = Json::parse(service.requests[0].body)["messages"][1]["content"];
    EXPECT_NE(prompt.find("\"label\":\"fullname\""), std::string::npos);
    // Searches the whole prompt, so the field's name may not turn up in the page context either.
    EXPECT_EQ(prompt.find("pw"), std::string::npos);
}

TEST_F(WorkspaceViewTest, ACommentIsDraftedIntoTheCommentField) {
    auto tab = open("/post", page("A post",
        "<h1>On gardening</h1><p>Tomatoes like sun.</p><input name=search><textarea name=reply_text></textarea>"));
    // In comment mode the reply is plain text, not a JSON array. The line breaks around it are
    // trimmed before it is written.
    service.replyWithContent("\nЛюблю помидоры!\n");
    const auto r = run(tab, true, "Keep it short");
    ASSERT_TRUE(r && r->ok());
    EXPECT_EQ(*r->value, 1);
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=reply_text]').value"), "Люблю помидоры!");
    // The search box comes first in the page, yet it stays empty: the comment goes by the field's
    // name and not by position.
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=search]').value"), "");
    const std::string prompt = Json::parse(service.requests.at(0).body)["messages"][1]["content"];
    EXPECT_NE(prompt.find("\"heading\":\"On gardening\""), std::string::npos);
}

TEST_F(WorkspaceViewTest, AReloadWhileTheServiceThinksStopsTheRun) {
    auto tab = open("/slow", page("Slow", "<input name=a>"));
    // Leaves time to reload the page between the request's arrival and the answer.
    service.delay = std::chrono::milliseconds(1500);
    service.replyWithContent("[{\"id\":0,\"value\":\"late\"}]");
    std::optional<WorkspaceResult<int>> out;
    // Does not use the fixture's run helper, because that one waits for the end and the reload has
    // to happen in the middle.
    Automation::run(tab->residentEngine, profile, false, "", false, [&](WorkspaceResult<int> r) { out = std::move(r); });
    // Once the request has arrived, the page has been read and the run is waiting for the service,
    // so the reload falls between reading and writing.
    ASSERT_TRUE(waitUntil([&] { return service.requests.size() == 1; }));
    engineOf(tab)->reload();
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }));
    EXPECT_TRUE(out->failure && out->failure->is(WorkspaceError::pageChanged));
    // Waits for the new document, so that the check below reads its field and not one from the
    // page being replaced.
    ASSERT_TRUE(waitUntil([&] { return !engineOf(tab)->isLoading(); }));
    EXPECT_EQ(clientText(tab, "document.querySelector('[name=a]').value"), "");
}

TEST_F(WorkspaceViewTest, APageWhoseOnlyFieldIsAPasswordHasNothingToFill) {
    // The text area is of a type that is normally offered, but its name marks it as a one-time
    // code, so it is left out as well.
    auto tab = open("/login", page("Login", "<input type=password name=pw><textarea name=otp_note></textarea>"));
    // Both modes must end the same way: the comment mode may not fall back on the text area.
    for (bool comment : {false, true}) {
        const auto r = run(tab, comment);
        ASSERT_TRUE(r && r->failure);
        EXPECT_TRUE(r->failure->is(WorkspaceError::noFields));
    }
    // The run stops before the service is asked, so nothing about a login page is sent.
    EXPECT_TRUE(service.requests.empty());
}

}  // namespace
}  // namespace morvela
