/*
 * Parses a comma-separated literal into a hash set of domain names and answers from it whether a
 * host equals a name or lies below one, what the names are in ascending order, and how they read
 * as a script assignment. The set is built by the first call that needs it, and later calls share
 * it unchanged. Both sides of a lookup must have the same form, lower case without outer dots, so
 * entries are normalised while the set is built and the host is normalised on each query. Lookups
 * then compare bytes only.
 */
#include "analysis/trusted_email_domains.hpp"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "analysis/text_ops.hpp"

namespace morvela::TrustedEmailDomains {

namespace {

// Public mail services of many countries: webmail providers and the mail domains of large
// access providers. Separated by commas; spaces and line breaks between entries are allowed.
constexpr std::string_view kSource = R"(
    gmail.com, googlemail.com, yahoo.com, ymail.com, rocketmail.com, outlook.com, hotmail.com,
    live.com, msn.com, passport.com, aol.com, aim.com, icloud.com, me.com, mac.com, protonmail.com,
    mail.com, gmx.com, zoho.com, zohomail.com, fastmail.com, tutanota.com, tutamail.com,
    hushmail.com, mailfence.com, runbox.com, lycos.com, excite.com, rediffmail.com, sina.com,
    163.com, 126.com, foxmail.com, aliyun.com, 139.com, tom.com, 21cn.com, sogou.com, nate.com,
    korea.com, dreamwiz.com, empal.com, inbox.com, usa.com, email.com, consultant.com,
    engineer.com, post.com, europe.com, asia.com, myself.com, dr.com, juno.com, netzero.com,
    skiff.com, startmail.com, countermail.com, kolabnow.com, lavabit.com, bigpond.com, rogers.com,
    ntlworld.com, btinternet.com, btopenworld.com, virginmedia.com, sky.com, indiatimes.com,
    sify.com, latinmail.com, starmedia.com, terra.com, walla.com, gawab.com, maktoob.com, duck.com,
    pobox.com, embarqmail.com, telia.com, yeah.net, hanmail.net, att.net, comcast.net, verizon.net,
    sbcglobal.net, bellsouth.net, charter.net, cox.net, optonline.net, frontiernet.net,
    windstream.net, centurylink.net, netzero.net, ukr.net, laposte.net, talktalk.net,
    safe-mail.net, hinet.net, posteo.net, suddenlink.net, mediacombb.net, knology.net, ptd.net,
    epix.net, telus.net, tds.net, netscape.net, pacbell.net, swbell.net, ameritech.net,
    prodigy.net, snet.net, gmx.net, bredband.net, vsnl.net, eircom.net, virgin.net, cantv.net,
    telefonica.net, proton.me, pm.me, mailbox.org, tuta.io, ya.ru, inbox.ru, list.ru, bk.ru,
    rambler.ru, lenta.ru, autorambler.ru, myrambler.ru, ro.ru, hotbox.ru, pochta.ru, qip.ru,
    meta.ua, online.ua, tut.by, mail.kz, inbox.lv, one.lv, inbox.lt, one.lt, mail.ee, hot.ee,
    gmx.de, web.de, t-online.de, freenet.de, arcor.de, posteo.de, email.de, online.de, vodafone.de,
    mail.de, 1und1.de, gmx.at, chello.at, aon.at, a1.net, gmx.ch, bluewin.ch, hispeed.ch,
    sunrise.ch, orange.fr, wanadoo.fr, sfr.fr, neuf.fr, laposte.fr, bbox.fr, numericable.fr,
    virgilio.it, alice.it, tin.it, fastwebnet.it, inwind.it, email.it, iol.it, hotmail.it,
    yahoo.it, outlook.it, aruba.it, pec.it, terra.es, telefonica.es, hotmail.es, yahoo.es,
    outlook.es, clix.pt, netcabo.pt, hotmail.pt, home.nl, planet.nl, ziggo.nl, kpnmail.nl,
    chello.nl, zonnet.nl, hetnet.nl, live.nl, skynet.be, proximus.be, hotmail.be, scarlet.be,
    online.no, getmail.no, start.no, broadpark.no, telia.se, comhem.se, bredband2.se, spray.se,
    hotmail.se, jubii.dk, mail.dk, ofir.dk, stofanet.dk, hotmail.dk, suomi24.fi, luukku.fi,
    elisa.fi, kolumbus.fi, wp.pl, onet.pl, interia.pl, o2.pl, op.pl, gazeta.pl, tlen.pl, poczta.fm,
    interia.eu, seznam.cz, centrum.cz, atlas.cz, volny.cz, post.cz, email.cz, tiscali.cz, azet.sk,
    zoznam.sk, centrum.sk, post.sk, pobox.sk, freemail.hu, citromail.hu, t-online.hu, indamail.hu,
    abv.bg, mail.bg, dir.bg, yahoo.ro, rdslink.ro, mail.gr, otenet.gr, in.gr, siol.net, amis.net,
    net.hr, email.t-com.hr, gmx.li, yahoo.co.uk, hotmail.co.uk, btinternet.co.uk, tiscali.co.uk,
    blueyonder.co.uk, sky.co.uk, virginmedia.co.uk, talk21.co.uk, outlook.co.uk, iol.ie, eircom.ie,
    yahoo.co.jp, so-net.ne.jp, ocn.ne.jp, nifty.ne.jp, biglobe.ne.jp, docomo.ne.jp, ezweb.ne.jp,
    softbank.ne.jp, excite.co.jp, yahoo.com.tw, pchome.com.tw, seed.net.tw, yahoo.com.hk,
    netvigator.com.hk, hkbn.com.hk, 189.cn, wo.cn, 263.cn, hanmail.co.kr, naver.co.kr,
    yahoo.com.sg, singnet.com.sg, pacific.net.sg, tm.net.my, streamyx.com.my, yahoo.co.id,
    telkom.co.id, pldtdsl.ph, yahoo.co.in, rediffmail.co.in, bsnl.in, sancharnet.in, yahoo.com.au,
    bigpond.com.au, optusnet.com.au, internode.on.net, xtra.co.nz, clear.net.nz, paradise.net.nz,
    shaw.ca, sympatico.ca, videotron.ca, cogeco.ca, eastlink.ca, telus.ca, yahoo.com.mx,
    prodigy.net.mx, hotmail.com.mx, uol.com.br, bol.com.br, terra.com.br, ig.com.br, yahoo.com.br,
    hotmail.com.br, globo.com.br, oi.com.br, yahoo.com.ar, fibertel.com.ar, speedy.com.ar,
    arnet.com.ar, entelchile.cl, vtr.cl, une.net.co, etb.net.co, telefonica.net.pe, mweb.co.za,
    webmail.co.za, telkomsa.net.za, vodamail.co.za, netvision.net.il, zahav.net.il, walla.co.il,
    bezeqint.co.il, mynet.com.tr, superonline.com.tr, ttmail.com.tr, emirates.net.ae, eim.ae,
    yahoo.co.th, loxinfo.co.th, vnn.vn, fpt.vn, yahoo.com.vn, internet.ru, gmx.fr, aol.fr,
    club-internet.fr, aliceadsl.fr, gmx.it, outlook.de, hotmail.de, yahoo.de, gmx.es, movistar.es,
    hotmail.fr, yahoo.fr, live.fr, yahoo.ca, hotmail.ca, yahoo.in, yahoo.co.nz, email.ua, yahoo.gr,
    hotmail.gr, windowslive.com, tuta.com, mailo.com, myyahoo.com, cs.com, 188.com, hush.com,
    optimum.net, centurytel.net, hughes.net, zoominternet.net, outlook.fr, live.it, live.de,
    live.co.uk, live.com.au, live.ca, live.se, live.dk, live.no, live.be, live.com.mx, live.com.ar,
    hotmail.nl, outlook.com.br, outlook.jp, outlook.pt
)";

// ASCII only, which is enough for the literal above. Host names passed in by callers go through
// trimSpace() instead, which also knows Unicode's spaces.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Unicode's White_Space: GLib's test plus the vertical tab and the next-line character.
bool isSpace(gunichar c) { return g_unichar_isspace(c) || c == 0x0B || c == 0x85; }

// The result is a view into the caller's characters, so the string behind `s` must outlive it.
// Dots inside the name stay: "..mail.example." becomes "mail.example", while "..." becomes empty.
std::string_view trimDots(std::string_view s) {
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    while (!s.empty() && s.back() == '.') s.remove_suffix(1);
    return s;
}

// Trims white space and line breaks (Unicode's, not only ASCII's) at both ends.
std::string trimSpace(std::string_view s) {
    // An owned copy, because the bytes may have to be replaced by a repaired version below.
    std::string valid(s);
    // The GLib character functions used further down are defined only for valid UTF-8, so a
    // malformed host is repaired first. Bad bytes become U+FFFD, which is no white space and
    // therefore is not trimmed away.
    if (!g_utf8_validate(valid.data(), static_cast<gssize>(valid.size()), nullptr)) {
        gchar* fixed = g_utf8_make_valid(valid.data(), static_cast<gssize>(valid.size()));
        // The assignment copies the characters, so GLib's buffer can be freed right after it.
        valid = fixed;
        g_free(fixed);
    }
    // Both pointers refer to `valid`, which must not be changed from here on.
    const char* begin = valid.data();
    const char* end = begin + valid.size();
    while (begin < end && isSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    // Text made only of white space has already moved `begin` up to `end`, so this loop does not
    // run and the result is empty.
    while (end > begin) {
        const char* prev = g_utf8_find_prev_char(begin, end);
        if (!prev || !isSpace(g_utf8_get_char(prev))) break;
        end = prev;
    }
    // Returns a new string because `valid` ends with this function.
    return std::string(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

// The local static is initialised exactly once, even when several threads make the first call
// together. The reference stays valid until the program's static objects are destroyed.
const DomainSet& all() {
    static const DomainSet set = [] {
        DomainSet out;
        std::size_t pos = 0;
        // The last entry has no comma after it, so the end of the text stands in for one. For
        // "a,b" (size 3) the first round takes "a" and sets pos to 2, the second takes "b" with
        // comma = 3 and sets pos to 4, which ends the loop. At pos == size(), substr() still
        // returns an empty piece instead of throwing.
        while (pos <= kSource.size()) {
            std::size_t comma = kSource.find(',', pos);
            if (comma == std::string_view::npos) comma = kSource.size();
            std::string_view piece = kSource.substr(pos, comma - pos);
            while (!piece.empty() && isTrimmed(piece.front())) piece.remove_prefix(1);
            while (!piece.empty() && isTrimmed(piece.back())) piece.remove_suffix(1);
            std::string lower(piece);
            // The unsigned char parameter matters: std::tolower() is undefined for negative values
            // other than EOF, which a plain char can hold.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string_view name = trimDots(lower);
            // A blank piece, as between two commas, adds nothing, and a repeated name leaves the
            // set as it is.
            if (!name.empty()) out.emplace(name);
            pos = comma + 1;
        }
        return out;
    }();
    return set;
}

bool contains(std::optional<std::string_view> host) {
    // A missing host is handled like an empty one. The lower-cased text needs a name of its own
    // because `h` and its suffixes below are views into it.
    const std::string lowered = text::lowercased(trimSpace(host.value_or(std::string_view())));
    // Dots go after white space: in "gmail.com. " the final dot is reached only once the space is
    // gone.
    const std::string_view h = trimDots(lowered);
    if (h.empty()) return false;
    const auto& set = all();
    if (set.find(h) != set.end()) return true;
    // "ends with '.' + d" for some listed d: try every suffix that follows a dot.
    for (std::size_t dot = h.find('.'); dot != std::string_view::npos; dot = h.find('.', dot + 1)) {
        // Suffixes start only at label borders. "smtp.mail.yahoo.co.uk" tries "mail.yahoo.co.uk",
        // then finds "yahoo.co.uk"; "notgmail.com" tries only "com" and is refused.
        if (set.find(h.substr(dot + 1)) != set.end()) return true;
    }
    return false;
}

// An unordered set has no defined iteration order, so sorting is what makes the output repeatable.
// The order is by bytes, which puts digits before letters: "163.com" comes before "abv.bg". The
// caller owns the copy.
std::vector<std::string> sortedList() {
    const auto& set = all();
    std::vector<std::string> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::string javaScriptBootstrap() {
    std::string json;
    try {
        json = nlohmann::json(sortedList()).dump();
    } catch (const nlohmann::json::exception&) {
        // dump() throws on text that is not valid UTF-8. An empty array keeps the script well
        // formed, so page code can still read the global.
        json = "[]";
    }
    // A JSON array of strings is also a JavaScript array literal. As the elements are plain
    // strings, freezing the array fixes its whole content.
    return "window.__morvelaTrustedEmailDomains = Object.freeze(" + json + ");";
}

}  // namespace morvela::TrustedEmailDomains
