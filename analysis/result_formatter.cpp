/*
 * Verdicts arrive as loosely typed JSON and leave as ModuleResult values whose sentences are in
 * English or Russian. AnalysisResultFormatter::result reads the common fields first (status,
 * score, percent, reasons, findings), then a switch on the module turns reason codes into
 * sentences and picks summary and advice. Reason codes go through readableCode, which tries a
 * prefix rule, then a bilingual table, then a fallback sentence. In each case the reasons must be
 * filled before the summary, because the summary is built from them. The AI helpers and
 * AIProbabilityBreakdown::normalized stand apart from that path and work on plain codes and whole
 * percentages. Nothing is kept between calls except constant tables and function-local statics.
 */
#include "analysis/result_formatter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/text_ops.hpp"

namespace morvela {

namespace {

using nlohmann::json;

using Sentence = text::TextRow;

// Each row is a reason code, its English sentence and its Russian sentence, in that order. The
// code is the lookup key and must equal the verdict's code in full; a code without a row still
// produces a sentence through the fallback in readableCode.
constexpr Sentence kPhishingReasons[] = {
    {"invalid-url", "The page address could not be validated.", "Не удалось проверить адрес страницы."},
    {"suspicious-tld", "The domain uses a frequently abused top-level domain.",
     "Домен использует зону, которой часто злоупотребляют мошенники."},
    {"deep-subdomain", "The address hides the main domain behind many subdomains.",
     "Основной домен скрыт за большим числом поддоменов."},
    {"hyphenated-brand-like", "The domain imitates a brand-like name.",
     "Домен имитирует название известного бренда."},
    {"url-userinfo", "The address contains misleading user information.",
     "Адрес содержит вводящую в заблуждение служебную часть."},
    {"raw-ip-host", "The page uses an IP address instead of a domain name.",
     "Страница использует IP-адрес вместо доменного имени."},
    {"phishing-url-pattern", "The address contains a common phishing pattern.",
     "В адресе обнаружен характерный для фишинга шаблон."},
    {"punycode-homograph", "The domain may visually imitate another domain.",
     "Домен может визуально имитировать другой адрес."},
    {"insecure-http", "The page uses an unencrypted HTTP connection.",
     "Страница использует незашифрованное HTTP-соединение."},
    {"credentials-over-http", "A credential form is shown over an insecure connection.",
     "Форма ввода данных открыта через небезопасное соединение."},
    {"credentials-sent-over-http", "Credentials may be sent without encryption.",
     "Учётные данные могут передаваться без шифрования."},
    {"credential-form-external-action", "The sign-in form sends data to another domain.",
     "Форма входа отправляет данные на другой домен."},
    {"non-http-credential-action", "The credential form uses an unusual submission method.",
     "Форма входа использует необычный способ отправки данных."},
    {"credentials-on-ip-host", "A credential form is hosted directly on an IP address.",
     "Форма входа размещена непосредственно на IP-адресе."},
    {"recovery-phrase-request", "The page requests a wallet recovery phrase.",
     "Страница запрашивает фразу восстановления кошелька."},
    {"deceptive-link-domain", "A link label hides a different destination domain.",
     "Подпись ссылки скрывает другой домен назначения."},
    {"urgency-login-copy", "The page pressures the visitor to verify or restore an account.",
     "Страница торопит посетителя подтвердить или восстановить учётную запись."},
    {"kit-form-handler", "The sign-in form sends what is typed to a script placed beside the page, as phishing kits do.",
     "Форма входа отправляет введённые данные скрипту рядом со страницей, как это делают фишинговые наборы."},
};

constexpr Sentence kScamReasons[] = {
    {"empty-content", "The page contains no readable listing text.",
     "На странице нет доступного для проверки текста объявления."},
    {"advance-fee-requested", "Payment or a deposit is requested before goods or services are received.",
     "Оплату или залог требуют до получения товара или услуги."},
    {"off-platform-redirect", "The conversation is redirected to an external messenger.",
     "Общение предлагают перенести во внешний мессенджер."},
    {"suspicious-escrow-or-payout", "Card details or an external link are requested to receive money.",
     "Для получения денег предлагают ввести данные карты или перейти по внешней ссылке."},
    {"urgency-or-distress-excuse", "Urgency or a personal excuse is used to bypass normal checks.",
     "Срочность или личные обстоятельства используются, чтобы избежать обычной проверки."},
    {"fake-safe-deal", "A “safe deal” or delivery payment is offered through the other party’s own link or service.",
     "«Безопасную сделку» или оплату доставки предлагают провести по ссылке или через сервис другой стороны."},
};

// Codes that begin with "psyops-signals:" need no row here, because the prefix rule in
// readablePsyOpsReason handles them before this table is searched.
constexpr Sentence kPsyOpsReasons[] = {
    {"state-propaganda", "The source is associated with state-directed propaganda.",
     "Источник связан с распространением государственной пропаганды."},
    {"press-freedom-risk", "The source operates in a high-risk press-freedom environment.",
     "Источник работает в среде с высоким риском для свободы прессы."},
    {"state-source-risk", "The source may be controlled or strongly influenced by state actors.",
     "Источник может контролироваться государством или находиться под его сильным влиянием."},
    {"shouting-title", "The headline uses excessive capitalization to create emotional pressure.",
     "Заголовок чрезмерно использует заглавные буквы для эмоционального давления."},
    {"punctuation-hype", "Repeated punctuation is used to amplify urgency and emotion.",
     "Повторяющиеся знаки препинания усиливают срочность и эмоциональность."},
    {"us-vs-them", "The text repeatedly frames the topic as “us versus them.”",
     "Обнаружено противопоставление «мы против них»."},
};

// Read only by readableAIReason, not by the switch in result.
constexpr Sentence kAIReasons[] = {
    {"uniform-sentence-length", "Sentence lengths are unusually uniform.",
     "Предложения имеют необычно одинаковую длину."},
    {"low-first-person", "The text contains very little first-person language.",
     "В тексте почти нет личных формулировок от первого лица."},
    {"structured-lists", "The text relies heavily on uniformly structured lists.",
     "Текст часто использует однотипные структурированные списки."},
    {"bold-concept-highlighting", "Key concepts are emphasized in a repetitive pattern.",
     "Ключевые понятия выделяются по повторяющемуся шаблону."},
    {"low-word-length-variance", "Word lengths are unusually uniform.", "Длина слов необычно однородна."},
};

// An empty prefix matches every string, which is why readableCode skips empty prefixes before
// calling this.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The last non-empty piece of a code split at ":".
std::string detail(std::string_view code) {
    // Stays a view into `code` while scanning and is copied into a string on return. For
    // "brand-lookalike:acme" the first pass stores "brand-lookalike", the second replaces it with
    // "acme".
    std::string_view last;
    std::size_t start = 0;
    // `start` moves past the end once the last piece has been handled, and that ends the loop:
    // with a 20-character code the final `end` is 20 and `start` becomes 21.
    while (start <= code.size()) {
        std::size_t end = code.find(':', start);
        if (end == std::string_view::npos) end = code.size();
        // Empty pieces leave `last` alone, so a trailing colon does not erase the piece before it:
        // "a:b:" yields "b".
        if (end > start) last = code.substr(start, end - start);
        start = end + 1;
    }
    return std::string(last);
}

// The English fallback for an unknown code: hyphens to spaces, each word capitalised, a full stop.
std::string fallbackSentence(std::string_view code) {
    // An unlisted code such as "new-signal" becomes "New Signal.", so a code added on the page
    // side still shows up readably before a table row exists for it.
    std::string spaced(code);
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    return text::capitalizedWords(spaced) + ".";
}

std::string pick(bool ru, const char* en, const char* russian) { return ru ? russian : en; }

// A code family whose codes carry a detail after a prefix ("brand-lookalike:acme"): the sentence
// is the detail framed by fixed texts.
struct DetailRule {
    // A rule that names a single prefix leaves the second element value-initialised, that is,
    // empty.
    std::string_view prefixes[2];  // an empty one is unused
    const char* enBefore;
    const char* enAfter;
    const char* ruBefore;
    const char* ruAfter;
};

// The sentence of a reason code: the detail rule first, then the table, then the fallback
// (`ruFallback` null: the English fallback in both languages).
template <std::size_t N>
std::string readableCode(const std::string& code, bool ru, const DetailRule* rule, const Sentence (&table)[N],
                         const char* ruFallback) {
    // A matching prefix wins over the table, so a table row whose code starts with one of these
    // prefixes would never be reached.
    if (rule) {
        for (auto prefix : rule->prefixes) {
            // Without the empty test, the unused second slot of a one-prefix rule would match
            // every code and turn each of them into the rule's sentence.
            if (prefix.empty() || !startsWith(code, prefix)) continue;
            const auto d = detail(code);
            return ru ? rule->ruBefore + d + rule->ruAfter : rule->enBefore + d + rule->enAfter;
        }
    }
    // The lookup uses the whole code, including anything after a colon, and gives null when no row
    // fits.
    if (const auto* row = text::findRow(table, code)) return pick(ru, row->en, row->ru);
    // The Russian fallback is one fixed sentence that drops the code, whereas the English one is
    // spelled out from the code. With two different unknown codes, Russian therefore shows the
    // same sentence twice.
    return ru && ruFallback ? std::string(ruFallback) : fallbackSentence(code);
}

// "credential-brand-mismatch:acme" and "brand-lookalike:acme" both read "The site address does not
// match the acme brand."
std::string readablePhishingReason(const std::string& code, bool ru) {
    static const DetailRule kBrand{{"credential-brand-mismatch:", "brand-lookalike:"},
                                   "The site address does not match the ", " brand.",
                                   "Адрес сайта не соответствует бренду ", "."};
    return readableCode(code, ru, &kBrand, kPhishingReasons, "Обнаружен дополнительный признак фишинга.");
}

std::string readableScamReason(const std::string& code, bool ru) {
    return readableCode(code, ru, nullptr, kScamReasons,
                        "Обнаружен дополнительный признак возможного мошенничества.");
}

// The null fallback means an unknown code is shown as its English words even in the Russian
// interface.
std::string readablePsyOpsReason(const std::string& code, bool ru) {
    static const DetailRule kSignals{{"psyops-signals:"}, "Manipulative messaging patterns detected: ", ".",
                                     "Обнаружено манипулятивных речевых шаблонов: ", "."};
    return readableCode(code, ru, &kSignals, kPsyOpsReasons, nullptr);
}

// Builds the two languages from different inputs: English shows the raw reasons, Russian is
// composed from the finding codes. The list lengths can therefore differ, and so can the count
// riskSummary prints. One raw reason with three distinct recognised findings counts as 1 in
// English and 3 in Russian.
std::vector<std::string> readableCyberReasons(const std::vector<std::string>& rawReasons,
                                              const std::vector<std::string>& findings, bool ru) {
    if (!ru) return rawReasons;
    static constexpr std::string_view kLib = "lib-vulnerability:";
    static constexpr std::string_view kCms = "cms-outdated:";
    std::vector<std::string> out;
    // Findings of an unrecognised kind are skipped. The part after the prefix is copied into the
    // sentence untranslated.
    for (const auto& f : findings) {
        if (f == "insecure-http") {
            out.emplace_back("Соединение не зашифровано: используется HTTP.");
        } else if (startsWith(f, kLib)) {
            out.push_back("Уязвимая или устаревшая библиотека: " + f.substr(kLib.size()) + ".");
        } else if (startsWith(f, kCms)) {
            out.push_back("Устаревшая CMS: " + f.substr(kCms.size()) + ".");
        }
    }
    // Keeps the list non-empty when there were raw reasons but no finding was recognised.
    // Otherwise riskSummary would get a count of zero and report that no clear risks were found.
    if (out.empty() && !rawReasons.empty()) {
        out.emplace_back("Обнаружены устаревшие или потенциально уязвимые компоненты страницы.");
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first. It also
    // means the sentences appear in string order, not in the order of the findings.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// `count` is the number of readable reasons, not of raw codes. A yellow phishing verdict with 2
// reasons and 45 percent reads "Phishing indicators detected: 2 (45%)."
std::string riskSummary(SecurityModule module, LightStatus status, std::size_t count,
                        std::optional<int> percent, bool ru) {
    struct Texts {
        const char* prefixEn;
        const char* prefixRu;
        const char* clearEn;
        const char* clearRu;
    };
    static constexpr Texts kPhishing{"Phishing indicators detected: ", "Обнаружены признаки фишинга: ",
                                     "No phishing indicators were detected.",
                                     "Признаков фишинга не обнаружено."};
    static constexpr Texts kScam{"Possible scam indicators detected: ",
                                 "Обнаружены признаки возможного мошенничества: ",
                                 "No clear scam indicators were detected.",
                                 "Явных признаков мошенничества не обнаружено."};
    static constexpr Texts kCyber{
        "Components requiring attention were detected: ", "Обнаружены компоненты, требующие внимания: ",
        "No clear risks were detected in the page components that could be inspected.",
        "Явных рисков в доступных компонентах страницы не обнаружено."};
    // Any module other than phishing and scam gets the component texts, so a new caller needs its
    // own branch here.
    const Texts& t = module == SecurityModule::phishing ? kPhishing
                     : module == SecurityModule::scam   ? kScam
                                                        : kCyber;
    // Both conditions must hold for the warning text. A green status selects the clear sentence
    // even when reasons are present, and the percent is then left out.
    if (count > 0 && status != LightStatus::green) {
        const std::string percentPart = percent ? " (" + std::to_string(*percent) + "%)" : "";
        return pick(ru, t.prefixEn, t.prefixRu) + std::to_string(count) + percentPart + ".";
    }
    return pick(ru, t.clearEn, t.clearRu);
}

// The count is tested before the status, so the high-risk wording needs both a red status and at
// least one reason. Every other status with reasons, green included, gets the milder sentence.
std::string psyOpsSummary(LightStatus status, std::size_t n, bool ru) {
    const auto count = std::to_string(n);
    if (n == 0) {
        return pick(ru, "No coordinated psychological-influence signals were detected.",
                    "Признаков координированного психологического воздействия не обнаружено.");
    }
    if (status == LightStatus::red) {
        return ru ? "Высокий риск: обнаружено признаков манипулятивного или государственного "
                    "информационного воздействия — " + count + "."
                  : "High risk: " + count +
                        " indicators of manipulative or state-directed messaging were detected.";
    }
    return ru ? "Обнаружены отдельные признаки эмоционального или манипулятивного воздействия — " +
                    count + "."
              : count + " possible emotional or manipulative messaging indicators were detected.";
}

std::string noCodeSummary(const std::vector<std::string>& names, bool ru) {
    if (names.empty()) {
        return pick(ru, "No site-builder or no-code platform markers were detected.",
                    "Признаки конструкторов сайтов и ноукод-платформ не обнаружены.");
    }
    std::string joined;
    for (const auto& n : names) {
        // The separator goes in only once something has been written, so there is no leading
        // comma.
        if (!joined.empty()) joined += ", ";
        joined += n;
    }
    return (ru ? "Обнаружена технология создания сайта: " : "Detected site-building technology: ") +
           joined + ".";
}

// Whole numbers from doubles: clamped into the integer range before the conversion.
int clampToInt(double d) {
    // std::clamp would hand NaN straight back, since comparisons with it are false, and converting
    // NaN to int is undefined behaviour. Infinities need no such test because the clamp moves them
    // to the range ends.
    if (std::isnan(d)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(d, lo, hi));
}

// Rounded to the nearest whole number, halves away from zero.
int roundedPercent(double fraction) { return clampToInt(std::round(fraction * 100.0)); }

// A missing key, a value that is not an array and an empty array all give the same empty list.
std::vector<std::string> stringArray(const json& verdict, const char* key) {
    std::vector<std::string> out;
    auto it = verdict.find(key);
    if (it == verdict.end() || !it->is_array()) return out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        // One element that is not a string discards the whole list, including the strings already
        // collected: ["a", 1] gives an empty result, not "a".
        if (!v.is_string()) return {};
        out.push_back(v.get<std::string>());
    }
    return out;
}

// The status stays pending, so the card reads as not yet analysed and not as a finding. Score and
// percent stay unset.
ModuleResult noSelectionResult(bool ru) {
    ModuleResult r;
    r.status = LightStatus::pending;
    r.reasons = {pick(ru, "No text is selected.", "Текст не выделен.")};
    r.summary = pick(ru, "Select text on the page to analyze.", "Выделите фрагмент текста на странице.");
    r.advice = pick(ru, "Highlight text or copy it to the clipboard.",
                    "Выделите текст мышью или скопируйте его в буфер обмена.");
    return r;
}

}  // namespace

namespace AnalysisResultFormatter {

// The interface language is reduced to `ru` once and used throughout; only the surveillance call
// still receives the language code itself. `surveillanceViolations` matters for the surveillance
// module alone.
ModuleResult result(const json& input, SecurityModule module, const std::string& language,
                    int surveillanceViolations) {
    // Static, so the reference taken on the next line stays valid for input that is not an object.
    // Every later lookup then misses and the defaults apply.
    static const json kEmpty = json::object();
    const json& verdict = input.is_object() ? input : kEmpty;
    const bool ru = language == "ru";

    // Handled before the module is looked at, so the flag overrides every other field of the
    // verdict. The type test comes before get<bool>(), which throws on a value that is not a
    // boolean.
    if (auto it = verdict.find("noSelection"); it != verdict.end() && it->is_boolean() && it->get<bool>()) {
        return noSelectionResult(ru);
    }

    // Green is the starting value and also the result for a missing status, a status that is not a
    // string and a name that lightStatusFromRaw does not know.
    LightStatus status = LightStatus::green;
    if (auto it = verdict.find("status"); it != verdict.end() && it->is_string()) {
        status = lightStatusFromRaw(text::lowercased(it->get_ref<const std::string&>()))
                     .value_or(LightStatus::green);
    }
    std::optional<double> score;
    if (auto it = verdict.find("score"); it != verdict.end() && it->is_number()) {
        score = it->get<double>();
    }
    std::optional<int> percent;
    if (auto it = verdict.find("percent"); it != verdict.end() && it->is_number()) {
        // nlohmann::json answers is_number_integer() for unsigned values too, so they are excluded
        // here: one above the int64_t maximum would not survive get<int64_t>(). Unsigned values
        // take the double path below.
        if (it->is_number_integer() && !it->is_number_unsigned()) {
            percent = static_cast<int>(std::clamp<int64_t>(it->get<int64_t>(), std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max()));
        } else {
            // An explicit percent is truncated, while one derived from the score is rounded: a
            // percent of 45.9 gives 45, but a score of 0.459 gives 46.
            percent = clampToInt(std::trunc(it->get<double>()));
        }
    } else if (score) {
        // Reached when percent is absent or not a number. With no score either, percent stays
        // unset and riskSummary omits the bracketed part.
        percent = roundedPercent(*score);
    }
    const auto reasons = stringArray(verdict, "reasons");
    const auto findings = stringArray(verdict, "findings");

    ModuleResult r;
    r.status = status;
    r.score = score;
    r.percent = percent;
    // In each case that fills `r`, the reasons come before the summary, because the summary reads
    // r.reasons. Swapping the two would describe an empty list.
    switch (module) {
        case SecurityModule::phishing:
            for (const auto& code : reasons) r.reasons.push_back(readablePhishingReason(code, ru));
            r.summary = riskSummary(module, status, r.reasons.size(), percent, ru);
            r.advice = pick(ru,
                            "Verify the site address and organization domain before entering a password. "
                            "Do not submit data on suspicious pages.",
                            "Перед вводом пароля проверьте адрес сайта и домен организации. Не вводите "
                            "данные на подозрительных страницах.");
            break;
        case SecurityModule::scam:
            for (const auto& code : reasons) r.reasons.push_back(readableScamReason(code, ru));
            r.summary = riskSummary(module, status, r.reasons.size(), percent, ru);
            // Only red gets the firm warning against paying; yellow, green and the other statuses
            // share the general advice.
            r.advice = status == LightStatus::red
                           ? pick(ru,
                                  "Do not send advance payments or card details. Use the platform's "
                                  "protected payment flow or meet safely in person.",
                                  "Не отправляйте предоплату и данные карты. Используйте защищённую "
                                  "оплату площадки или личную встречу в безопасном месте.")
                           : pick(ru,
                                  "Verify the seller and listing independently before paying or "
                                  "sharing personal data.",
                                  "Проверьте продавца и объявление независимо до оплаты или передачи "
                                  "личных данных.");
            break;
        case SecurityModule::cyberRisks:
            r.reasons = readableCyberReasons(reasons, findings, ru);
            r.summary = riskSummary(module, status, r.reasons.size(), percent, ru);
            r.advice = pick(ru,
                            "Update outdated libraries and the CMS to supported releases, and audit "
                            "dependencies regularly.",
                            "Обновите устаревшие библиотеки и CMS до поддерживаемых версий. Регулярно "
                            "проверяйте зависимости.");
            break;
        case SecurityModule::psyOps: {
            // Replaces the score and percent set above, so a percent sent in the verdict is
            // ignored for this module. A missing score counts as 0 and shows 0 percent; a score of
            // 1.4 becomes 1.0 and shows 100.
            double clamped = std::clamp(score.value_or(0.0), 0.0, 1.0);
            r.score = clamped;
            r.percent = roundedPercent(clamped);
            for (const auto& code : reasons) {
                // "empty" is left out before counting, so a verdict whose only reason is "empty"
                // gets the sentence for no signals.
                if (code != "empty") r.reasons.push_back(readablePsyOpsReason(code, ru));
            }
            r.summary = psyOpsSummary(status, r.reasons.size(), ru);
            // The raw findings are passed on here; the other cases that fill `r` leave its
            // findings empty.
            r.findings = findings;
            r.advice = status == LightStatus::green
                           ? pick(ru, "Continue to assess the source critically and cross-check important claims.",
                                  "Критически оценивайте источник и сопоставляйте факты.")
                           : pick(ru,
                                  "Cross-check claims with several independent sources and separate "
                                  "factual evidence from emotionally loaded framing.",
                                  "Сверьте утверждения с несколькими независимыми источниками и "
                                  "отделяйте факты от эмоциональных формулировок.");
            break;
        }
        case SecurityModule::noCode: {
            // A builder reported as "Name (version or remark)" is shown by its name only.
            static const text::Regex kTrailingRemark(R"(\s+\([^)]*\)$)");
            // The pattern is anchored at the end, so "Acme (2.1)" becomes "Acme" while brackets in
            // the middle of a name stay.
            for (const auto& reason : reasons) r.reasons.push_back(kTrailingRemark.replaceAll(reason, ""));
            r.summary = noCodeSummary(r.reasons, ru);
            r.advice = pick(ru, "A site builder is not a threat by itself; treat this as informational context only.",
                            "Сам по себе конструктор сайта не является угрозой; учитывайте его только "
                            "как справочную информацию.");
            break;
        }
        case SecurityModule::surveillance:
            // Leaves without using `r`: the status, score, percent and findings read above have no
            // effect on this module, whose result is built from the reasons and the violation
            // count alone.
            return surveillanceResult(reasons, surveillanceViolations, language);
        case SecurityModule::aiPage:
        case SecurityModule::aiSection:
            // The AI modules are analysed by the provider flow and never formatted here.
            return ModuleResult::emptyPending();
    }
    return r;
}

// As with psyOps, an unknown code falls back to its English words in both languages. "ai-phrases:"
// codes put their last colon-separated piece into the sentence.
std::string readableAIReason(const std::string& code, bool ru) {
    static const DetailRule kPhrases{{"ai-phrases:"}, "Formulaic phrases commonly associated with AI writing: ", ".",
                                     "Обнаружены типичные для ИИ формулировки: ", "."};
    return readableCode(code, ru, &kPhrases, kAIReasons, nullptr);
}

// The bands are up to 30, 31 to 60, and 61 upwards. The number is printed as given, so the caller
// is expected to pass one already within 0 to 100, such as the `overall` of a normalized
// breakdown.
std::string aiSummary(int percent, bool ru) {
    const auto p = std::to_string(percent);
    if (percent < 31) {
        return ru ? "Низкая вероятность участия ИИ — " + p + "%. Текст преимущественно похож на авторский."
                  : "Low likelihood of AI involvement — " + p + "%. The text appears predominantly human-authored.";
    }
    if (percent <= 60) {
        return ru ? "Умеренная вероятность участия ИИ — " + p +
                        "%. Возможна редактура или частичная генерация текста."
                  : "Moderate likelihood of AI involvement — " + p +
                        "%. The text may be partially generated or AI-edited.";
    }
    return ru ? "Высокая вероятность участия ИИ — " + p +
                    "%. Показатель объединяет полностью сгенерированный и отредактированный ИИ текст."
              : "High likelihood of AI involvement — " + p +
                    "%. This combines fully generated and AI-edited text.";
}

bool languageMatches(const std::string& textValue, const std::string& language) {
    // Needed because a blank text has no Cyrillic letters and would otherwise count as a match for
    // every language except "ru".
    if (text::isBlank(textValue)) return false;
    // Ё and ё are listed separately because Unicode places them outside the ranges А-Я and а-я.
    static const text::Regex kCyrillic("[А-Яа-яЁё]");
    const bool cyrillic = kCyrillic.search(textValue);
    // A single Cyrillic letter decides: "Hello мир" matches "ru" and fails for "en". Digits or
    // punctuation alone match any code other than "ru".
    return cyrillic == (language == "ru");
}

}  // namespace AnalysisResultFormatter

// Three routes, tried in order: a complete set of parts adding up to 100 is kept, parts without an
// overall are scaled to 100, and otherwise the overall is split between fully generated and
// hybrid. In each route hybrid or human is what remains after the others, or the sum was checked,
// so the parts always total 100.
AIProbabilityBreakdown AIProbabilityBreakdown::normalized(std::optional<int> overall,
                                                          std::optional<int> fullyAI,
                                                          std::optional<int> hybrid,
                                                          std::optional<int> human) {
    // Missing and negative values both count as 0. Widening to 64 bits keeps the sums below from
    // overflowing even if all three parts are at the int maximum.
    auto nonNegative = [](std::optional<int> v) -> int64_t { return std::max<int64_t>(0, v.value_or(0)); };
    auto rounded = [](double d) -> int64_t {
        return static_cast<int64_t>(std::clamp(std::round(d), -1.0e15, 1.0e15));
    };
    const int64_t f = nonNegative(fullyAI);
    const int64_t h = nonNegative(hybrid);

    if (fullyAI && hybrid && human) {
        const int64_t hu = nonNegative(human);
        // When the parts agree, they outrank the given overall: 20, 30 and 50 with an overall of
        // 70 give an overall of 50. Otherwise control falls through to the routes below.
        if (f + h + hu == 100) {
            return {static_cast<int>(std::min<int64_t>(f + h, 100)), static_cast<int>(std::min<int64_t>(f, 100)),
                    static_cast<int>(std::min<int64_t>(h, 100)), static_cast<int>(std::min<int64_t>(hu, 100))};
        }
    }
    if (!overall) {
        const int64_t total = f + h + nonNegative(human);
        // Avoids dividing by zero and reports fully human text when the parts hold nothing to
        // scale.
        if (total == 0) return {0, 0, 0, 100};
        const auto t = static_cast<double>(total);
        const int64_t fully = std::clamp<int64_t>(rounded(static_cast<double>(f) / t * 100.0), 0, 100);
        // The upper bound is what `fully` left over, since rounding both up could pass 100. Parts
        // of 1, 7 and 0 scale to 12.5 and 87.5, which round to 13 and 88; the bound cuts the
        // second to 87 and human becomes 0, not -1.
        const int64_t hyb = std::clamp<int64_t>(rounded(static_cast<double>(h) / t * 100.0), 0, 100 - fully);
        return {static_cast<int>(fully + hyb), static_cast<int>(fully), static_cast<int>(hyb),
                static_cast<int>(100 - fully - hyb)};
    }
    // From here the human part supplied by the caller is ignored and recomputed from the overall.
    const int64_t o = std::clamp<int64_t>(*overall, 0, 100);
    // With no split to go by, the overall is halved; the test also prevents a division by zero. An
    // overall of 60 with parts 10 and 30 has a share of 0.25, giving 15 fully generated, 45 hybrid
    // and 40 human.
    const double share = (f + h == 0) ? 0.5 : static_cast<double>(f) / static_cast<double>(f + h);
    const int64_t fully = std::clamp<int64_t>(rounded(static_cast<double>(o) * share), 0, 100);
    // Hybrid is the remainder and is not rounded on its own, so an odd overall still adds up: 45
    // without parts gives 23 and 22, with 55 human.
    return {static_cast<int>(o), static_cast<int>(fully), static_cast<int>(o - fully), static_cast<int>(100 - o)};
}

}  // namespace morvela
