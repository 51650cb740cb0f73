// Morvela page-analysis bundle (isolated world "morvela", every frame, document start).
//
// At document start this file only installs cheap observers: tracker image pixels, clicks on
// cookie-refusal and new-tab links, and the selection. The six detectors run when the browser
// calls window.KestrowaneVeritaglass.analyzeModule(key) in the main frame; the data tables of
// shared-analysis-bundle.js are parsed on that first call. Every call returns JSON text with a
// "status" (or {"error": ...} when the bundle itself failed).
(() => {
  'use strict';
  if (window.KestrowaneVeritaglass) return;

  // ==========================================================================================
  // Per-frame observers installed at document start
  // ==========================================================================================
  const frameState = { consentDenied: false, resources: [], pixels: [], postedPixels: new Set() };
  const isTop = (() => { try { return window.top === window; } catch { return false; } })();
  const post = (message) => {
    try { window.chrome.webview.postMessage(message); } catch {
      try { window.webkit.messageHandlers.morvela.postMessage(message); } catch {}
    }
  };

  // The twelve trackers the browser decodes; other requests are only counted by the verdict.
  const KNOWN_TRACKER = /(?:^|\.)(?:google-analytics\.com|googletagmanager\.com|analytics\.google\.com|doubleclick\.net|googlesyndication\.com|googleadservices\.com|mc\.yandex\.(?:ru|com|by|kz)|mc\.webvisor\.(?:org|com)|clarity\.ms|hotjar\.(?:com|io)|analytics\.tiktok\.com|amplitude\.com|mixpanel\.com|segment\.io|criteo\.(?:com|net)|taboola\.com|outbrain\.com)$/;
  function knownTracker(url) {
    let u;
    try { u = new URL(url, location.href); } catch { return false; }
    if (!/^https?:$/.test(u.protocol)) return false;
    const host = u.hostname.toLowerCase();
    return KNOWN_TRACKER.test(host) || ((host === 'facebook.com' || host === 'www.facebook.com') && u.pathname.startsWith('/tr')) || host === 'connect.facebook.net';
  }

  // Image pixels never pass through fetch or XHR, so the page-world wrapper cannot see them;
  // this frame reports them from resource timing.
  function reportPixel(url, type) {
    if (frameState.postedPixels.has(url) || frameState.postedPixels.size > 500) return;
    frameState.postedPixels.add(url);
    if (isTop) frameState.pixels.push(url);
    const msg = { type: 'KESTROWANE_TELEMETRY_TRANSMITTED', url, method: 'GET', body: '' };
    if (frameState.consentDenied) msg.afterConsentDenied = true;
    if (type === 'img' && knownTracker(url)) post(msg);
  }
  function observeResources() {
    if (typeof PerformanceObserver !== 'function') return;
    try {
      const obs = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          if (isTop && frameState.resources.length < 8000) frameState.resources.push({ name: e.name, type: e.initiatorType });
          if (e.initiatorType === 'img') reportPixel(e.name, 'img');
        }
      });
      obs.observe({ type: 'resource', buffered: true });
    } catch {}
  }

  function consentRefused() {
    if (frameState.consentDenied) return;
    frameState.consentDenied = true;
    post({ type: 'KESTROWANE_COOKIE_DENIED' });
  }
  // IAB TCF: ask the page's CMP (through its locator frame protocol) for user-complete events.
  function watchTcf() {
    const callId = 'morvela-' + Math.random().toString(36).slice(2);
    window.addEventListener('message', (e) => {
      let d = e.data;
      if (typeof d === 'string') { if (!d.includes('__tcfapiReturn')) return; try { d = JSON.parse(d); } catch { return; } }
      const r = d && d.__tcfapiReturn;
      if (!r || r.callId !== callId || !r.returnValue) return;
      const tc = r.returnValue;
      if (tc.eventStatus !== 'useractioncomplete') return;
      const consents = (tc.purpose && tc.purpose.consents) || {};
      const given = Object.values(consents).some(Boolean);
      if (!given) consentRefused();
    });
    const ask = () => {
      try {
        if (!window.frames.__tcfapiLocator) return;
        window.postMessage({ __tcfapiCall: { command: 'addEventListener', version: 2, callId } }, '*');
      } catch {}
    };
    if (document.readyState === 'complete') ask(); else window.addEventListener('load', ask, { once: true });
  }

  function onClick(event) {
    const target = event.target;
    if (!target || target.nodeType !== 1) return;
    // Script clicks count too: a page gains nothing by faking a refusal it is then judged by.
    if (!frameState.consentDenied) {
      try {
        const e = engine();
        if (e.isRefusalControl(target)) consentRefused();
        else if (e.insideConsentUi(target)) setTimeout(e.checkConsentCookies, 600);
      } catch {}
    }
  }
  // Links that ask for a new window: the browser opens them as tabs itself. A user's click is
  // marked as such so the browser's pop-up rule can tell it from a script's synthetic click.
  function onClickBubble(event) {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const a = event.target && event.target.closest ? event.target.closest('a[href][target]') : null;
    if (!a || a.target.toLowerCase() !== '_blank' || a.hasAttribute('download')) return;
    let href;
    try { href = new URL(a.href, location.href); } catch { return; }
    if (!/^https?:$/.test(href.protocol)) return;
    const message = { type: 'KESTROWANE_OPEN_NEW_TAB', url: href.href };
    if (event.isTrusted) message.userGesture = true;
    event.preventDefault();
    post(message);
  }

  // ---- selection ----
  let selectionTimer = 0;
  let lastSelection = '';
  function currentSelectionText() {
    const active = document.activeElement;
    if (active && (active.tagName === 'TEXTAREA' || (active.tagName === 'INPUT' && /^(?:text|search|url|email|tel)?$/i.test(active.type || '')))) {
      try {
        const { selectionStart: s, selectionEnd: e } = active;
        if (typeof s === 'number' && typeof e === 'number' && e > s) return active.value.slice(s, e);
      } catch {}
    }
    const sel = document.getSelection ? document.getSelection() : null;
    return sel && !sel.isCollapsed ? String(sel) : '';
  }
  function onSelectionChange() {
    clearTimeout(selectionTimer);
    selectionTimer = setTimeout(() => {
      const text = currentSelectionText().slice(0, 60000);
      if (text === lastSelection) return;
      lastSelection = text;
      post({ type: 'KESTROWANE_SELECTION', text });
    }, 250);
  }
  function onCopy() {
    const text = currentSelectionText().slice(0, 60000);
    if (text.trim()) post({ type: 'KESTROWANE_EVIDENCE', selectedText: text });
  }

  function install() {
    observeResources();
    window.addEventListener('click', onClick, true);
    window.addEventListener('click', onClickBubble, false);
    document.addEventListener('selectionchange', onSelectionChange);
    document.addEventListener('copy', onCopy, true);
    if (isTop) watchTcf();
  }

  // ==========================================================================================
  // The analysis engine: built on the first call that needs it (an analyzeModule call, or a
  // click inside a cookie banner), so that a frame which is never analysed only pays for the
  // observers above.
  // ==========================================================================================
  let engineInstance = null;
  const engine = () => engineInstance || (engineInstance = createEngine());

  function createEngine() {
    // ------------------------------------------------------------------------------------------
    // Shared helpers (pure)
    // ------------------------------------------------------------------------------------------
    const round2 = (x) => Math.round(x * 1000) / 1000;
    const clamp01 = (x) => Math.max(0, Math.min(1, x));
    // Independent signals add up like probabilities: 1 - Π(1 - w).
    const combine = (weights) => clamp01(1 - weights.reduce((acc, w) => acc * (1 - clamp01(w)), 1));
    const lightFor = (score, red, yellow) => (score >= red ? 'red' : score >= yellow ? 'yellow' : 'green');

    const IPV4 = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/;
    function ipKind(host) {
      if (!host) return null;
      if (host.startsWith('[') || host.includes(':')) {
        const h = host.replace(/^\[|\]$/g, '').toLowerCase();
        if (h === '::1') return 'loopback';
        if (/^f[cd]/.test(h) || h.startsWith('fe80')) return 'private';
        return 'public';
      }
      const m = IPV4.exec(host);
      if (!m) return null;
      const [a, b] = [Number(m[1]), Number(m[2])];
      if (a === 127) return 'loopback';
      if (a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168) || (a === 169 && b === 254)) return 'private';
      return 'public';
    }

    // ---- Public Suffix List lookup --------------------------------------------------------------
    // The suffix rules come grouped by their last label ("|com:rule,rule|net:...|"). A group is
    // searched as text at first rather than copied into a set: a page meets a few hosts under most
    // domains, and some domains have thousands of rules ("jp", "no"). A group asked often, as on a
    // page linking to many sites, is turned into a set after all.
    const PSL_SET_AFTER = 12;
    class PslGroup {
      constructor(text) { this.text = text ? `,${text},` : ''; this.asked = 0; this.set = null; }
      has(rule) {
        if (this.set) return this.set.has(rule);
        if (++this.asked > PSL_SET_AFTER) {
          this.set = new Set(this.text.split(','));
          this.set.delete('');
          return this.set.has(rule);
        }
        // (A name holding a comma, which the URL parser lets through, would span two rules.)
        return this.text !== '' && !rule.includes(',') && this.text.includes(`,${rule},`);
      }
    }
    const pslGroups = new Map();
    function pslRules(tld) {
      let group = pslGroups.get(tld);
      if (group) return group;
      const table = dataTable('psl') || '';
      const at = /^[a-z0-9-]+$/.test(tld) ? table.indexOf(`|${tld}:`) : -1;
      const text = at < 0 ? '' : table.slice(at + tld.length + 2, table.indexOf('|', at + 1));
      group = new PslGroup(text);
      pslGroups.set(tld, group);
      return group;
    }
    // The registrable domain ("eTLD+1") of a host name as the URL parser gives it (lower case,
    // IDN labels in punycode); IP addresses and single labels have none.
    // Hosts recur all over a page (its own, its CDNs): each is split once per scan of a world.
    const splitHosts = new Map();
    function splitHost(host) {
      const key = String(host || '');
      let parts = splitHosts.get(key);
      if (!parts) {
        if (splitHosts.size >= 4000) splitHosts.clear();
        // Frozen: every caller shares the one answer.
        parts = Object.freeze(splitHostNow(key));
        Object.freeze(parts.sub);
        splitHosts.set(key, parts);
      }
      return parts;
    }
    function splitHostNow(host) {
      host = host.toLowerCase().replace(/\.+$/, '');
      if (!host || ipKind(host)) return { host, suffix: '', registrable: host, label: host, sub: [] };
      const labels = host.split('.');
      const rules = pslRules(labels[labels.length - 1]);
      let suffixLen = 1; // the implicit "*" rule
      for (let i = 0; i < labels.length; i++) {
        const candidate = labels.slice(i).join('.');
        // Exceptions are the rules written with "!" in front.
        if (rules.has('!' + candidate)) { suffixLen = labels.length - i - 1; break; }
        const wildcard = i + 1 < labels.length ? '*.' + labels.slice(i + 1).join('.') : null;
        if (rules.has(candidate) || (wildcard && rules.has(wildcard))) { suffixLen = labels.length - i; break; }
      }
      if (suffixLen >= labels.length) return { host, suffix: host, registrable: host, label: labels[0], sub: [] };
      const regIdx = labels.length - suffixLen - 1;
      return {
        host,
        suffix: labels.slice(regIdx + 1).join('.'),
        registrable: labels.slice(regIdx).join('.'),
        label: labels[regIdx],
        sub: labels.slice(0, regIdx),
      };
    }
    const registrableOf = (host) => splitHost(host).registrable;
    function hostOf(url) {
      const lite = liteUrl(url);
      if (lite) return lite.host;
      try { return new URL(url).hostname.toLowerCase(); } catch { return ''; }
    }
    // The host is the domain or one of its subdomains (without building "." + domain each time:
    // this runs for every host marker of every table).
    const hostMatches = (host, domain) => host === domain ||
      (host.length > domain.length && host.charCodeAt(host.length - domain.length - 1) === 46 && host.endsWith(domain));
    // The host is one of the domains or under one of them. A plain loop: the scan asks this of many
    // lists, and one array method shared by all those call sites is what the engine optimises worst.
    function onAnyOf(host, domains) {
      for (let i = 0; i < domains.length; i++) if (hostMatches(host, domains[i])) return true;
      return false;
    }
    // The first of `words` that occurs in `text` (undefined when none does).
    function firstIn(text, words) {
      for (let i = 0; i < words.length; i++) if (text.includes(words[i])) return words[i];
      return undefined;
    }
    // Whether any of `items` is in the set.
    function anyIn(set, items) {
      for (let i = 0; i < items.length; i++) if (set.has(items[i])) return true;
      return false;
    }
    // Whether any of the hosts is the domain or under it.
    function anyUnder(hosts, domain) {
      for (let i = 0; i < hosts.length; i++) if (hostMatches(hosts[i], domain)) return true;
      return false;
    }
    // An address without its query and fragment, and the file name at the end of that path.
    function withoutQuery(url) {
      let end = url.length;
      const q = url.indexOf('?'), h = url.indexOf('#');
      if (q >= 0) end = q;
      if (h >= 0 && h < end) end = h;
      return end === url.length ? url : url.slice(0, end);
    }
    const fileNameOf = (url) => { const path = withoutQuery(url); return path.slice(path.lastIndexOf('/') + 1); };
    // Host and path of an absolute http(s) address without the cost of the URL parser, which is
    // what dominates when a page has thousands of resource addresses.
    // (No optional groups: those drop WebKit's regular-expression compiler to its interpreter.)
    const ABSOLUTE = /^(https?):\/\/([^/?#]*)([^?#]*)/i;
    // The same addresses reach several detectors (resources, assets, requests): each is read once.
    const liteUrls = new Map();
    function liteUrl(u) {
      if (typeof u !== 'string') return liteUrlNow(u);
      // Relative addresses (most of a page's own) are no absolute http(s) ones: not even looked up.
      const c = u.charCodeAt(0);
      if (c !== 104 && c !== 72) return null;
      if (liteUrls.has(u)) return liteUrls.get(u);
      if (liteUrls.size >= 8000) liteUrls.clear();
      const lite = liteUrlNow(u);
      liteUrls.set(u, lite);
      return lite;
    }
    function liteUrlNow(u) {
      const m = ABSOLUTE.exec(u);
      if (!m) return null;
      let authority = m[2];
      const at = authority.lastIndexOf('@');
      if (at >= 0) authority = authority.slice(at + 1);
      let host = authority;
      if (!host.startsWith('[')) {
        const colon = host.indexOf(':');
        if (colon >= 0) host = host.slice(0, colon);
      } else {
        host = host.slice(0, host.indexOf(']') + 1);
      }
      host = host.toLowerCase();
      if (host.endsWith('.')) host = host.slice(0, -1);
      return host ? { protocol: m[1].toLowerCase() + ':', host, path: m[3] || '/' } : null;
    }

    // ---- Punycode (RFC 3492) decoding of one label, for the homograph check ---------------------
    function punycodeDecode(input) {
      const base = 36, tMin = 1, tMax = 26, skew = 38, damp = 700;
      const output = [];
      let i = 0, n = 128, bias = 72;
      let basic = input.lastIndexOf('-');
      if (basic < 0) basic = 0;
      for (let j = 0; j < basic; j++) output.push(input.charCodeAt(j));
      const adapt = (delta, numPoints, first) => {
        let k = 0;
        delta = first ? Math.floor(delta / damp) : delta >> 1;
        delta += Math.floor(delta / numPoints);
        for (; delta > ((base - tMin) * tMax) >> 1; k += base) delta = Math.floor(delta / (base - tMin));
        return Math.floor(k + ((base - tMin + 1) * delta) / (delta + skew));
      };
      for (let idx = basic > 0 ? basic + 1 : 0; idx < input.length;) {
        const oldi = i;
        for (let w = 1, k = base; ; k += base) {
          if (idx >= input.length) throw new Error('bad punycode');
          const c = input.charCodeAt(idx++);
          const digit = c - 48 < 10 ? c - 22 : c - 65 < 26 ? c - 65 : c - 97 < 26 ? c - 97 : base;
          if (digit >= base) throw new Error('bad punycode');
          i += digit * w;
          const t = k <= bias ? tMin : k >= bias + tMax ? tMax : k - bias;
          if (digit < t) break;
          w *= base - t;
        }
        bias = adapt(i - oldi, output.length + 1, oldi === 0);
        n += Math.floor(i / (output.length + 1));
        i %= output.length + 1;
        output.splice(i++, 0, n);
      }
      return String.fromCodePoint(...output);
    }
    const unicodeLabel = (label) => {
      if (!label.startsWith('xn--')) return label;
      try { return punycodeDecode(label.slice(4)); } catch { return label; }
    };

    // Letters that render like Latin ones (Cyrillic, Greek, Armenian, Latin extensions) and digit
    // swaps used in look-alike names, folded to one Latin "skeleton".
    const CONFUSABLE = {
      'а': 'a', 'в': 'b', 'е': 'e', 'ё': 'e', 'к': 'k', 'м': 'm', 'н': 'h', 'о': 'o', 'р': 'p', 'с': 'c', 'т': 't', 'у': 'y',
      'х': 'x', 'ѕ': 's', 'і': 'l', 'ї': 'l', 'ј': 'j', 'ԁ': 'd', 'һ': 'h', 'ԛ': 'q', 'ԝ': 'w', 'ү': 'y', 'ɡ': 'g', 'ɑ': 'a',
      'α': 'a', 'β': 'b', 'ε': 'e', 'ι': 'l', 'κ': 'k', 'ν': 'v', 'ο': 'o', 'ρ': 'p', 'τ': 't', 'υ': 'u', 'χ': 'x', 'ω': 'w',
      'օ': 'o', 'ս': 'u', 'ց': 'g', 'ı': 'l', 'ł': 'l', 'ḷ': 'l', 'ṁ': 'm', 'ṅ': 'n', 'ọ': 'o', 'ạ': 'a', 'ẹ': 'e', 'ḍ': 'd',
      'à': 'a', 'á': 'a', 'â': 'a', 'ã': 'a', 'ä': 'a', 'å': 'a', 'è': 'e', 'é': 'e', 'ê': 'e', 'ë': 'e', 'ì': 'l', 'í': 'l',
      'î': 'l', 'ï': 'l', 'ò': 'o', 'ó': 'o', 'ô': 'o', 'õ': 'o', 'ö': 'o', 'ù': 'u', 'ú': 'u', 'û': 'u', 'ü': 'u', 'ý': 'y',
      'ÿ': 'y', 'ç': 'c', 'ñ': 'n', '0': 'o', '1': 'l', 'i': 'l', '3': 'e', '5': 's', '$': 's', '@': 'a',
    };
    const skeletons = new Map();
    const skeletonOf = (text) => {
      if (!skeletons.has(text)) skeletons.set(text, skeleton(text));
      return skeletons.get(text);
    };
    function skeleton(text) {
      let out = '';
      for (const ch of String(text).toLowerCase()) out += CONFUSABLE[ch] || ch;
      return out.replace(/rn/g, 'm').replace(/vv/g, 'w').replace(/cl/g, 'd').replace(/-/g, '');
    }
    function scriptsOf(label) {
      const s = new Set();
      for (const ch of label) {
        if (/[a-z]/i.test(ch)) s.add('latin');
        else if (/[\u0400-\u04ff]/.test(ch)) s.add('cyrillic');
        else if (/[\u0370-\u03ff]/.test(ch)) s.add('greek');
        else if (/[\u0530-\u058f]/.test(ch)) s.add('armenian');
        else if (/[^\d\-]/.test(ch) && ch.charCodeAt(0) > 127) s.add('other');
      }
      return s;
    }

    // Whether two plain-ASCII strings' letter counts differ by more than `limit` in all: each edit
    // changes them by at most two, so such strings are more than limit / 2 edits apart.
    const letterCounts = new Int32Array(128);
    function countsDifferBeyond(a, b, limit) {
      for (let i = 0; i < a.length; i++) if (a.charCodeAt(i) > 127) return false;
      for (let i = 0; i < b.length; i++) if (b.charCodeAt(i) > 127) return false;
      for (let i = 0; i < a.length; i++) letterCounts[a.charCodeAt(i)]++;
      for (let i = 0; i < b.length; i++) letterCounts[b.charCodeAt(i)]--;
      let diff = 0;
      for (const s of [a, b]) {
        for (let i = 0; i < s.length; i++) {
          const c = s.charCodeAt(i);
          diff += Math.abs(letterCounts[c]);
          letterCounts[c] = 0;
        }
      }
      return diff > limit;
    }
    // Optimal-string-alignment distance (edits, swaps of neighbours), stopping above `max`.
    function editDistance(a, b, max = 3) {
      if (Math.abs(a.length - b.length) > max) return max + 1;
      // Most names compared are nothing alike: their letters tell so without the full table.
      if (countsDifferBeyond(a, b, 2 * max)) return max + 1;
      const rows = [];
      for (let i = 0; i <= a.length; i++) rows.push([i]);
      for (let j = 1; j <= b.length; j++) rows[0][j] = j;
      for (let i = 1; i <= a.length; i++) {
        let rowMin = Infinity;
        for (let j = 1; j <= b.length; j++) {
          const cost = a[i - 1] === b[j - 1] ? 0 : 1;
          let v = Math.min(rows[i - 1][j] + 1, rows[i][j - 1] + 1, rows[i - 1][j - 1] + cost);
          if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) v = Math.min(v, rows[i - 2][j - 2] + 1);
          rows[i][j] = v;
          rowMin = Math.min(rowMin, v);
        }
        if (rowMin > max) return max + 1;
      }
      return rows[a.length][b.length];
    }

    // ---- Versions (Retire.js semantics: "1.9.0b1" and "3.0.0-rc.1" come before "1.9.0"/"3.0.0") -
    // A version is compared with every bound of its library's advisories: each is split once.
    const versionPartsCache = new Map();
    function versionParts(v) {
      const key = String(v);
      let parts = versionPartsCache.get(key);
      if (!parts) {
        parts = key.toLowerCase().replace(/^v/, '').split(/[.\-+_]|(?<=\d)(?=[a-z])|(?<=[a-z])(?=\d)/).filter(Boolean)
          .map((p) => (/^\d+$/.test(p) ? Number(p) : p));
        if (versionPartsCache.size >= 2000) versionPartsCache.clear();
        versionPartsCache.set(key, parts);
      }
      return parts;
    }
    function compareVersions(a, b) {
      const x = versionParts(a), y = versionParts(b);
      for (let i = 0; i < Math.max(x.length, y.length); i++) {
        const p = x[i], q = y[i];
        if (p === undefined) return typeof q === 'string' ? 1 : (q === 0 && y.slice(i).every((n) => n === 0) ? 0 : -1);
        if (q === undefined) return typeof p === 'string' ? -1 : (p === 0 && x.slice(i).every((n) => n === 0) ? 0 : 1);
        if (p === q) continue;
        if (typeof p === 'number' && typeof q === 'number') return p < q ? -1 : 1;
        if (typeof p === 'number') return 1; // a release beats a pre-release tag
        if (typeof q === 'number') return -1;
        return p < q ? -1 : 1;
      }
      return 0;
    }
    const inRange = (version, atOrAbove, below) =>
      (!atOrAbove || compareVersions(version, atOrAbove) >= 0) && (!below || compareVersions(version, below) < 0);

    // ---- Text rules -----------------------------------------------------------------------------
    // Words that turn a risky phrase into advice ("never pay in advance", "без предоплаты").
    const NEGATION = /(?:^|[^a-zа-яё])(?:не|ни|никогда|без|нельзя|избегайте|остерегайтесь|never|not|no|don't|dont|do not|avoid|without|beware of|refuse)\s+(?:[a-zа-яё']+\s+){0,2}$/i;
    // Text that talks about fraud rather than committing it.
    const AWARENESS = /мошенни|обман|развод|scam|fraud|phishing|фишинг|warning signs|red flags|как не стать|how to avoid|how to spot|признаки/i;

    // Counts the matches of each rule in `text`, skipping negated ones and, when asked, those
    // inside a fraud-awareness passage. Returns [{id, count, sample}].
    function matchRules(text, rules, { negation = true, awareness = false } = {}) {
      const hits = [];
      const form = textForm(text);
      for (const rule of rules) {
        if (!passes(gateOf(rule.re.source), form)) continue;
        // Rules written with the "g" flag are compiled once and reused.
        const re = rule.re.global ? rule.re : new RegExp(rule.re.source, rule.re.flags + 'g');
        re.lastIndex = 0;
        let count = 0, sample = '';
        let m;
        while ((m = re.exec(text)) && count < 20) {
          if (m[0] === '') { re.lastIndex++; continue; }
          const before = text.slice(Math.max(0, m.index - 40), m.index).split(/[.!?\n]/).pop();
          if (negation && NEGATION.test(before)) continue;
          if (awareness) {
            const around = text.slice(Math.max(0, m.index - 120), m.index + m[0].length + 120);
            if (AWARENESS.test(around)) continue;
          }
          count++;
          if (!sample) sample = m[0];
        }
        if (count) hits.push({ id: rule.id, count, sample, weight: rule.weight || 0 });
      }
      return hits;
    }
    // A whole-word regular expression for Latin or Cyrillic words. Plain character classes rather
    // than Unicode properties or look-behind: WebKit's regular-expression compiler handles these,
    // and the others fall back to a much slower interpreter on long page texts.
    const wordSource = (body) => `(?:^|[^a-zа-яё0-9])(?:${body})(?![a-zа-яё0-9])`;
    const wordRe = (body, flags = 'i') => new RegExp(wordSource(body), flags);

    // ---- Literal gates ---------------------------------------------------------------------------
    // A new page is a new script world, and there every regular expression is compiled afresh:
    // compiling one costs far more than looking for a few words in a text. Each expression of the
    // rules and data tables has a gate, worked out from its source when the data tables are
    // generated: [alphabet ("c" Cyrillic, "l" Latin or ""), 1 when its strings are to be looked
    // for, ...lower-case strings], where every match contains one of the strings and all of them
    // are written in the alphabet. Where a text lacks that alphabet or holds none of the strings,
    // the expression cannot match it and is neither compiled nor run. The gates of the data tables
    // sit in their entries; those of the rules below in the "gates" table, by source. An
    // expression without a gate is always run.
    const CYRILLIC = /[а-яё]/i;
    const LATIN = /[a-z]/i;
    let ruleGates;
    function gateOf(source) {
      if (ruleGates === undefined) ruleGates = dataTable('gates') || null;
      const gate = ruleGates && ruleGates[source];
      return Array.isArray(gate) ? gate : null;
    }
    // A text as the gates read it: its lower-case form and alphabets, found when first asked for.
    // Long texts (the page's text) keep theirs for the scan; short ones are cheap to read again.
    const textForms = new Map();
    const LONG_TEXT = 512;
    function textForm(text) {
      text = String(text);
      let form = text.length >= LONG_TEXT ? textForms.get(text) : undefined;
      if (!form) {
        // `seen`: which gate strings a long text holds, as found so far.
        form = { text, lower: null, c: undefined, l: undefined, seen: text.length >= LONG_TEXT ? new Map() : null };
        if (form.seen) {
          if (textForms.size >= 16) textForms.clear();
          textForms.set(text, form);
        }
      }
      return form;
    }
    // False when an expression behind this gate cannot match the text of `form`.
    function passes(gate, form) {
      if (!Array.isArray(gate)) return true;
      const alphabet = gate[0];
      if (alphabet === 'c' || alphabet === 'l') {
        if (form[alphabet] === undefined) form[alphabet] = (alphabet === 'c' ? CYRILLIC : LATIN).test(form.text);
        if (!form[alphabet]) return false;
      }
      if (!gate[1]) return true;
      if (form.lower === null) form.lower = form.text.toLowerCase();
      if (form.c === undefined) form.c = CYRILLIC.test(form.text);
      // Rules share strings ("account", "payment"): a long text is searched once for each, and no
      // text for a string in an alphabet it does not use.
      for (let k = 2; k < gate.length; k++) {
        let found = form.seen ? form.seen.get(gate[k]) : undefined;
        if (found === undefined) {
          found = (form.c || !CYRILLIC.test(gate[k])) && form.lower.includes(gate[k]);
          if (form.seen) form.seen.set(gate[k], found);
        }
        if (found) return true;
      }
      return false;
    }
    // Expressions built from strings (rule sources, data tables), compiled once per world.
    const compiledSources = new Map();
    function regexOf(source, flags = '') {
      const key = flags + '/' + source;
      if (!compiledSources.has(key)) {
        let re = null;
        try { re = new RegExp(source, flags); } catch {}
        compiledSources.set(key, re);
      }
      return compiledSources.get(key);
    }

    // ------------------------------------------------------------------------------------------
    // Data tables (shared-analysis-bundle.js), parsed on first use
    // ------------------------------------------------------------------------------------------
    function dataTable(name) {
      const d = window.__morvelaVeritaglassData;
      return d && typeof d.get === 'function' ? d.get(name) : null;
    }
    function trustedDomains() {
      const list = window.__morvelaTrustedEmailDomains;
      return Array.isArray(list) ? list : [];
    }
    // Folded names of the trusted e-mail services (the label of each registrable domain), each
    // worked out when first needed: there are hundreds of them.
    const trustedFolds = new Map();
    function trustedLabel(domain) {
      let t = trustedFolds.get(domain);
      if (!t) {
        const label = splitHost(domain).label;
        t = { label, skel: skeleton(label) };
        trustedFolds.set(domain, t);
      }
      return t;
    }
    // Whether a trusted domain's folded name could be `skel`: its name is one of its labels.
    // Folding shortens a plain ASCII label only by its hyphens and its letter pairs that fold to
    // "rn", "vv" or "cl" (one letter each); a label without them folds letter by letter, which is
    // compared here directly. Only the few names this leaves are folded in full.
    const SHRINKING_PAIRS = new Set(['rn', 'vv', 'cl']);
    const folded = (ch) => CONFUSABLE[ch] || ch;
    function mayFoldTo(domain, skel) {
      if (!/^[\x00-\x7f]*$/.test(domain)) return true;
      for (const label of domain.toLowerCase().split('.')) {
        if (label.length < skel.length) continue;
        const shrink = shrinkOf(label);
        if (shrink > 0 ? label.length - shrink <= skel.length : label.length === skel.length && foldsTo(label, skel)) return true;
      }
      return false;
    }
    // How much folding can shorten a plain ASCII label at most: its hyphens and shrinking pairs.
    function shrinkOf(label) {
      let shrink = 0;
      for (let i = 0; i < label.length; i++) {
        if (label[i] === '-') shrink++;
        else if (i + 1 < label.length && SHRINKING_PAIRS.has(folded(label[i]) + folded(label[i + 1]))) shrink++;
      }
      return shrink;
    }
    // Whether a label as long as `skel` folds letter by letter to it.
    function foldsTo(label, skel) {
      for (let i = 0; i < skel.length; i++) if (folded(label[i]) !== skel[i]) return false;
      return true;
    }

    // ==========================================================================================
    // Phishing
    // ==========================================================================================
    const ABUSED_TLDS = new Set(('tk ml ga cf gq top xyz icu buzz cyou sbs cfd bond rest click link zip mov monster quest lol ' +
      'fun space website site online live shop store club work support help country kim loan men review cam bar beauty hair ' +
      'makeup skin boats autos yachts motorcycles mom pics wang win bid trade date party racing download stream ru.com').split(' '));
    // Hosting and tunnelling services where anyone can publish a page under the service's name.
    const FREE_HOSTS = ['000webhostapp.com', 'weebly.com', 'wixsite.com', 'web.app', 'firebaseapp.com', 'netlify.app', 'vercel.app',
      'pages.dev', 'workers.dev', 'github.io', 'gitlab.io', 'glitch.me', 'repl.co', 'replit.app', 'herokuapp.com', 'ngrok.io',
      'ngrok-free.app', 'ngrok.app', 'trycloudflare.com', 'duckdns.org', 'blogspot.com', 'sites.google.com', 'godaddysites.com',
      'webflow.io', 'square.site', 'framer.app', 'r2.dev', 'ipfs.io', 'dweb.link', 'surge.sh', 'azurewebsites.net',
      'onrender.com', 'fly.dev', 'tilda.ws', 'forms.app', 'jotform.com', 'typedream.app', 'wcomhost.com', 'mybluehost.me'];
    const EXFIL = /api\.telegram\.org\/bot|discord(?:app)?\.com\/api\/webhooks|formsubmit\.co|submit-form\.com|getform\.io|formspree\.io|script\.google\.com\/macros|hooks\.slack\.com|webhook\.site|pipedream\.net|ipapi\.co\/json|api\.ipify\.org/i;
    const URL_KEYWORDS = ['login', 'signin', 'sign-in', 'logon', 'verify', 'verification', 'secure', 'security', 'account',
      'update', 'confirm', 'unlock', 'suspend', 'restore', 'recover', 'billing', 'webscr', 'wallet', 'authenticate',
      'validation', 'authorize', 'password', 'vhod', 'lichnyi-kabinet', 'kabinet', 'support', 'helpdesk', 'refund', 'payment'];
    // Identity and payment services a site's own form may rightly post to.
    const SSO_DOMAINS = ['okta.com', 'oktapreview.com', 'okta-emea.com', 'auth0.com', 'onelogin.com', 'pingidentity.com', 'pingone.com',
      'microsoftonline.com', 'live.com', 'b2clogin.com', 'google.com', 'apple.com', 'amazoncognito.com', 'duosecurity.com',
      'salesforce.com', 'force.com', 'yandex.ru', 'vk.com', 'vk.ru', 'ok.ru', 'gosuslugi.ru', 'mos.ru', 'sberbank.ru', 'sber.ru',
      'tinkoff.ru', 'tbank.ru', 'mail.ru', 'cloudflareaccess.com', 'jumpcloud.com', 'github.com', 'gitlab.com', 'facebook.com',
      'twitter.com', 'x.com', 'linkedin.com', 'keycloak.org', 'fusionauth.io', 'stytch.com', 'clerk.com', 'workos.com',
      'descope.com', 'frontegg.com', 'login.gov', 'id.me',
      // card and wallet payments
      'stripe.com', 'stripe.network', 'paypal.com', 'braintreegateway.com', 'braintree-api.com', 'adyen.com', 'adyenpayments.com',
      'checkout.com', 'squareup.com', 'square.com', 'authorize.net', 'worldpay.com', 'sagepay.com', 'opayo.co.uk', 'klarna.com',
      'mollie.com', 'payu.com', 'payu.ru', '2checkout.com', 'cybersource.com', 'globalpay.com', 'nmi.com', 'paddle.com',
      'shopify.com', 'shopifycs.com', 'razorpay.com', 'paystack.co', 'flutterwave.com', 'mercadopago.com', 'wayforpay.com',
      'liqpay.ua', 'fondy.eu', 'cloudpayments.ru', 'yoomoney.ru', 'yookassa.ru', 'robokassa.ru', 'payanyway.ru', 'uniteller.ru',
      'payonline.ru', 'paymaster.ru', 'rbkmoney.ru', 'alfabank.ru', 'vtb.ru', 'gazprombank.ru', 'raiffeisen.ru', 'nspk.ru',
      'qiwi.com', 'ecommpay.com', 'paysera.com', 'payone.com', 'computop.com', 'nexi.it', 'ingenico.com', 'payment.ru'];
    const REDIRECTORS = ['t.co', 'lnkd.in', 'facebook.com', 'instagram.com', 'google.com', 'vk.com', 'list-manage.com',
      'sendgrid.net', 'mailchi.mp', 'hubspotlinks.com', 'safelinks.protection.outlook.com', 'outlook.com', 'urldefense.com',
      'mandrillapp.com', 'sparkpostmail.com', 'mailgun.org', 'exacttarget.com', 'yandex.ru', 'away.vk.com', 'linkedin.com'];

    // Brand look-alike tests of one host: returns [{code, weight, brand}] (no DOM).
    function brandUrlSignals(parts, brands, trusted) {
      const out = [];
      const reg = parts.registrable;
      if (!reg || parts.suffix === parts.host) return out;
      const official = (b) => onAnyOf(parts.host, b.domains) || b.domains.includes(reg);
      if (onAnyOf(parts.host, trusted)) return out;
      const label = parts.label;
      const labelSkel = skeleton(unicodeLabel(label));
      const tokens = label.split(/[-\d]+/).filter(Boolean);
      const subLabels = parts.sub.map((s) => s.toLowerCase());
      const subTokens = subLabels.flatMap((x) => x.split(/[-\d]+/));
      const subDomains = parts.sub.join('.');
      const splitLabel = label.includes('-') || /\d/.test(label);
      const seen = new Set();
      const add = (code, weight, brand) => { if (!seen.has(code + brand)) { seen.add(code + brand); out.push({ code, weight, brand }); } };
      for (const b of brands) {
        if (official(b)) return [];
        for (let i = 0; i < b.labels.length; i++) {
          const bl = b.labels[i];
          const blSkel = b.skeletons ? b.skeletons[i] : skeletonOf(bl);
          if (label === bl) {
            // Brands own their name under many country suffixes; under a suffix anyone can get
            // for free or for nothing, the bare name is an imitation.
            if (ABUSED_TLDS.has(parts.suffix.split('.').pop()) || isFreeHost(parts.host)) add('brand-lookalike', 0.5, b.name);
            continue;
          }
          if (labelSkel === blSkel) { add('brand-lookalike', 0.6, b.name); continue; } // digit/letter swaps, homoglyphs
          if (bl.length >= 6) {
            const d = editDistance(labelSkel, blSkel, 2);
            if (d === 1 || (d === 2 && bl.length >= 9)) { add('brand-lookalike', 0.55, b.name); continue; }
          }
          if (splitLabel) {
            const hit = tokens.includes(bl) || (b.distinct && tokens.some((t) => t.startsWith(bl) && t.length > bl.length) && bl.length >= 5);
            if (hit) { add('brand-lookalike', 0.5, b.name); add('hyphenated-brand-like', 0.2, ''); continue; }
          } else if (b.distinct && bl.length >= 5 && label.includes(bl) && label !== bl) {
            const rest = label.replace(bl, '');
            if (URL_KEYWORDS.some((k) => rest.includes(k.replace('-', ''))) || /^(online|secure|app|id|my|web|mobile|pay|bank|service|center|support|help|team|auth)/.test(rest) || /(online|secure|app|id|my|web|mobile|pay|bank|service|center|support|help|team|auth|login|verify)$/.test(rest)) {
              add('brand-lookalike', 0.5, b.name);
            }
          }
          // The brand or its own domain as a subdomain of somebody else's domain.
          if (subLabels.includes(bl) || (b.distinct && subTokens.includes(bl)) || firstIn(subDomains, b.domains) !== undefined) {
            add('brand-lookalike', 0.5, b.name);
          }
        }
      }
      // Look-alikes of trusted e-mail services: exact skeleton matches only (their names are often
      // ordinary words, so edit distance would catch honest sites).
      if (!out.length && label.length >= 5) {
        for (const d of trusted) {
          if (!mayFoldTo(d, labelSkel)) continue;
          const t = trustedLabel(d);
          if (t.label.length < 5 || t.label === label) continue;
          if (t.skel === labelSkel) { add('brand-lookalike', 0.55, t.label.charAt(0).toUpperCase() + t.label.slice(1)); break; }
        }
      }
      return out;
    }

    // Address signals: [{code, weight}] for a page URL (no DOM).
    function phishingUrlSignals(href, brands = [], trusted = []) {
      let url;
      try { url = new URL(href); } catch { return [{ code: 'invalid-url', weight: 0.3 }]; }
      if (!/^https?:$/.test(url.protocol)) return [];
      const host = url.hostname.toLowerCase();
      const parts = splitHost(host);
      const signals = [];
      const add = (code, weight, extra) => signals.push({ code, weight, ...extra });
      const ip = ipKind(host);
      if (url.protocol === 'http:' && ip !== 'loopback' && host !== 'localhost') add('insecure-http', 0.1);
      if (ip) add('raw-ip-host', ip === 'public' ? 0.35 : 0.05);
      if (url.username || url.password) add('url-userinfo', 0.45);
      if (!ip) {
        const labels = host.split('.');
        // Punycode labels that mix scripts or fold onto a known name.
        for (const raw of labels) {
          if (!raw.startsWith('xn--')) continue;
          const uni = unicodeLabel(raw);
          const scripts = scriptsOf(uni);
          const skel = skeleton(uni);
          const knownSkeleton = brands.some((b) => b.labels.some((l, i) => (b.skeletons ? b.skeletons[i] : skeletonOf(l)) === skel)) ||
            trusted.some((d) => mayFoldTo(d, skel) && trustedLabel(d).skel === skel);
          if ((scripts.has('latin') && scripts.size > 1) || knownSkeleton) { add('punycode-homograph', 0.55); break; }
        }
        const tld = parts.suffix.split('.').pop();
        if (ABUSED_TLDS.has(parts.suffix) || ABUSED_TLDS.has(tld)) add('suspicious-tld', 0.15);
        if (parts.sub.length >= 3 || (parts.sub.length >= 2 && host.length > 45)) add('deep-subdomain', 0.12);
        for (const s of brandUrlSignals(parts, brands, trusted)) {
          add(s.code === 'brand-lookalike' ? `brand-lookalike:${s.brand}` : s.code, s.weight);
        }
        if ((unicodeLabel(parts.label).match(/-/g) || []).length >= 3) add('phishing-url-pattern', 0.12);
      }
      const hay = (parts.sub.join('.') + '.' + (ip ? '' : parts.label) + '/' + url.pathname + url.search).toLowerCase();
      const kw = new Set(URL_KEYWORDS.filter((k) => hay.includes(k)));
      if (kw.size >= 3) add('phishing-url-pattern', 0.2);
      if (/@/.test(url.pathname) || /\/\/+[^/]*\.(?:com|net|org|ru)\//.test(url.pathname)) add('phishing-url-pattern', 0.15);
      return signals;
    }
    const isFreeHost = (host) => onAnyOf(host, FREE_HOSTS);

    const URGENCY_RULES = [
      { id: 'suspend', re: /(?:your|the)\s+account\s+(?:has\s+been|will\s+be|is|was)\s+(?:temporarily\s+)?(?:suspended|locked|limited|restricted|disabled|deactivated|closed|blocked|on hold)/i },
      { id: 'verify-now', re: /(?:verify|confirm|validate|update|re-?activate)\s+(?:your\s+)?(?:account|identity|information|details|billing|payment\s+(?:information|details|method))\s+(?:now|immediately|within|today|to\s+(?:avoid|prevent|continue|restore|keep))/i },
      { id: 'unusual', re: /(?:unusual|suspicious|unauthori[sz]ed)\s+(?:sign-?in\s+|login\s+)?(?:activity|attempt|access|login)/i },
      { id: 'deadline', re: /within\s+(?:24|48|72|12)\s+hours|(?:account|access)\s+will\s+be\s+(?:permanently\s+)?(?:deleted|closed|terminated)|failure\s+to\s+(?:verify|confirm|comply)/i },
      { id: 'restore', re: /(?:restore|recover|unlock)\s+(?:your\s+)?(?:account|access)|confirm\s+(?:that\s+)?(?:it'?s|it\s+is)\s+you/i },
      { id: 'ru-block', re: /(?:ваш[аи]?\s+)?(?:аккаунт|учётн\S*\s+запис\S*|учетн\S*\s+запис\S*|карт[аы]|счёт|счет|профиль|доступ)\s+(?:был[аи]?\s+|будет\s+|временно\s+)*(?:заблокирован\S*|приостановлен\S*|ограничен\S*|заморожен\S*|удал[её]н\S*)/i },
      { id: 'ru-verify', re: /(?:срочно\s+)?(?:подтвердите|верифицируйте|обновите|восстановите)\s+(?:свою\s+|свои\s+|ваш[уи]?\s+)?(?:личност\S*|данн\S*|аккаунт\S*|учётн\S*|учетн\S*|доступ\S*|карт\S*|платёжн\S*|платежн\S*)/i },
      { id: 'ru-unusual', re: /(?:подозрительн\S*|необычн\S*|несанкционированн\S*)\s+(?:активност\S*|вход\S*|попытк\S*|операци\S*)/i },
      { id: 'ru-deadline', re: /в\s+течение\s+(?:24|48|72|12)\s+час\S*|иначе\s+(?:аккаунт|доступ|карта|счёт|счет)\s+будет/i },
    ];
    const RECOVERY_RE = /(?:recovery|seed|secret|mnemonic|backup|wallet)\s+(?:phrase|words)|(?:12|24|twelve|twenty-four)[\s-]+words?\s+(?:phrase|seed)?|private\s+key|фраз\S*\s+восстановлени\S*|сид[\s-]?фраз\S*|секретн\S*\s+фраз\S*|мнемоническ\S*|seed[\s-]?phrase|приватн\S*\s+ключ\S*/i;
    const SIGNIN_WORDS = /sign\s?in|log\s?in|log\s?on|password|account|verify|вход|войти|войдите|авториз|пароль|личный кабинет|учётн|учетн|аккаунт/i;
    const THIRD_PARTY_MENTION = /(?:(?:sign|log)\s?(?:in|on|up)|continue|register|pay|checkout|buy|connect|share|follow us|войти|вход|продолжить|оплатить|оплата|зарегистрироваться|поделиться|мы в)\s+(?:with|using|via|through|on|by|через|с помощью|с)\s+[a-zа-яё0-9.\- ]{2,25}|(?:we accept|accepted|принимаем|способы оплаты)[^.\n]{0,80}/gi;
    // A brand named as a place to follow or talk to the site ("our Telegram channel", "Мы ВКонтакте")
    // is a reference, not the brand the page presents itself as.
    const REFERENCE_MENTION = /(?:^|[^a-zа-яё0-9])(?:(?:наш|наша|наше|мы|our|join|follow|find)\s+(?:us\s+)?(?:в|во|on|in|at)?\s*)[a-zа-яё0-9.\-]{2,25}|[a-zа-яё0-9.]{2,25}[\s-]+(?:канал\S*|channel|group|группа|группе|чат\S*|chat|community|сообществ\S*|page)(?![a-zа-яё])/gi;
    // Words of the sign-in screen itself; an ambiguous brand word ("outlook") counts only next to them.
    const LOGIN_SCREEN_WORDS = /sign\s?in|log\s?in|log\s?on|password|account|web\s?app|e-?mail|mail|вход|войти|пароль|почт|аккаунт/i;

    // The sources of the whole-word expressions naming a brand: its own words, and the ambiguous
    // ones that count only on a sign-in line.
    function brandPattern(b) {
      const esc = (w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      const ambiguous = new Set(b.ambiguous || []);
      const words = [...new Set([...b.text, b.name.toLowerCase()])].filter((w) => !ambiguous.has(w)).map(esc);
      return { re: wordSource(words.join('|')), weak: ambiguous.size ? wordSource([...ambiguous].map(esc).join('|')) : null };
    }
    const brandPatterns = new Map();
    function brandMentions(text, brands) {
      const clean = String(text || '').replace(THIRD_PARTY_MENTION, ' ').replace(REFERENCE_MENTION, ' ');
      const found = [];
      const form = textForm(clean);
      for (const b of brands) {
        // The gates first: a brand's expressions are written out only for a text that may name it.
        const strong = passes(b.gate, form);
        const weak = !!(b.ambiguous && b.ambiguous.length) && passes(b.weakGate, form);
        if (!strong && !weak) continue;
        if (!brandPatterns.has(b.name)) brandPatterns.set(b.name, brandPattern(b));
        const p = brandPatterns.get(b.name);
        if ((strong && regexOf(p.re, 'i').test(clean)) || (weak &&
            clean.split('\n').some((line) => regexOf(p.weak, 'i').test(line) && LOGIN_SCREEN_WORDS.test(line.replace(regexOf(p.weak, 'i'), ' '))))) found.push(b);
      }
      return found;
    }

    // ---- Who the page says it is -----------------------------------------------------------------
    const TRANSLIT = { а: 'a', б: 'b', в: 'v', г: 'g', д: 'd', е: 'e', ё: 'e', ж: 'zh', з: 'z', и: 'i', й: 'i', к: 'k', л: 'l', м: 'm',
      н: 'n', о: 'o', п: 'p', р: 'r', с: 's', т: 't', у: 'u', ф: 'f', х: 'h', ц: 'c', ч: 'ch', ш: 'sh', щ: 'sh', ъ: '', ы: 'y', ь: '',
      э: 'e', ю: 'u', я: 'a' };
    // Latin letters of a name, with Russian transliterated and the usual spelling variants folded
    // ("Строймастер" and "stroymaster", "Гимназия" and "gimnazia" meet).
    const foldName = (text) => {
      let out = '';
      for (const ch of String(text).toLowerCase()) out += TRANSLIT[ch] !== undefined ? TRANSLIT[ch] : ch;
      return out.replace(/kh/g, 'h').replace(/ts/g, 'c').replace(/[yj]/g, 'i').replace(/ia|ya/g, 'a').replace(/ks/g, 'x').replace(/ph/g, 'f');
    };
    const GENERIC_NAME_WORDS = new Set(('sign login logon account accounts portal online welcome home page official secure security logo image ' +
      'brand panel admin main site header footer user users member members area client clients customer service center centre ' +
      'verify update mail email webmail cabinet kabinet lichnii vhod vhoda voiti parol avtorizacia upravlenia stranica glavnaa ' +
      'reviews review news index default the and for with your shared share document documents file files invoice message ' +
      'messages notice delivery parcel tracking track payment billing').split(' '));
    // True when a logo, the site name or a title segment names the site the page is on (and no
    // brand of the list): such a page speaks for itself, and a brand elsewhere on it is content.
    function ownIdentity(f, parts, brands) {
      // Anyone picks the name under a free host, so a page there cannot vouch for itself this way.
      if (ipKind(parts.host) || isFreeHost(parts.host)) return false;
      const label = foldName([...parts.sub, parts.label].join(' ')).replace(/[^a-z0-9]/g, '');
      if (!label) return false;
      // A title that names a brand is the brand's page, whatever else it says.
      const segments = brandMentions(f.title, brands).length ? [] : String(f.title || '').split(/\s+[|–—·:‹›«»\-]\s+|\s+[|‹›]\s*/);
      const names = (c) => {
        if (!c || brandMentions(c, brands).length) return false;
        for (const w of foldName(c).split(/[^a-z0-9]+/)) {
          if (w.length < 4 || GENERIC_NAME_WORDS.has(w) || /^\d+$/.test(w)) continue;
          if (label.includes(w.slice(0, 5))) return true;
        }
        return false;
      };
      // The cheap candidates first; the logos are gathered only when those say nothing.
      if (names(f.siteName) || (segments.length > 1 && segments.some(names))) return true;
      return (f.marks || []).some((m) => m.kind === 'logo' && names(m.text));
    }

    // Brands of the list named by one page mark (a logo's alt text or file name, an icon's address).
    function brandsOfMark(mark, brands) {
      const tokens = new Set(foldName(mark.text).split(/[^a-z0-9]+/).filter(Boolean));
      const out = brands.filter((b) => b.labels.some((l) => tokens.has(l)) || (mark.host && onAnyOf(mark.host, b.domains)));
      for (const b of brandMentions(mark.text, brands)) if (!out.includes(b)) out.push(b);
      return out;
    }

    // The brands a credential page presents itself as: name -> {brand, kinds}. The sign-in box's own
    // heading, labels and logo count on any page; the page's title, headings, logos, icon and
    // pictures loaded from a brand's own servers count only when the page shows no identity of
    // its own; the field names of one brand's sign-in form count everywhere.
    function presentedBrands(f, brands, credForms, identity) {
      const found = new Map();
      const note = (b, kind) => {
        if (!found.has(b.name)) found.set(b.name, { brand: b, kinds: new Set() });
        found.get(b.name).kinds.add(kind);
      };
      for (const form of credForms) {
        for (const b of brandMentions(form.evidence || '', brands)) note(b, 'form');
        const fields = new Set(form.fields || []);
        for (const b of brands) if (b.fields && anyIn(fields, b.fields)) note(b, 'fields');
      }
      if (!identity) {
        for (const b of brandMentions(f.title, brands)) note(b, SIGNIN_WORDS.test(f.title) ? 'title-signin' : 'title');
        for (const b of brandMentions(f.headings.slice(0, 6).join('\n'), brands)) note(b, 'heading');
        for (const m of f.marks || []) for (const b of brandsOfMark(m, brands)) note(b, m.host && onAnyOf(m.host, b.domains) ? 'hotlink' : m.kind);
      }
      return found;
    }

    // Phishing kits are dropped into the content folders of hacked sites and post to a script of
    // their own beside the page.
    const KIT_FOLDER = /\/(?:wp-content|wp-includes|\.well-known|cgi-bin|images\/stories|sites\/default\/files|administrator\/(?:components|modules|templates|cache|tmp|language))\/|\/(?:uploads?|cache|tmp|plugins|themes|templates|modules|components|media|vendor|files|images|assets)\/(?:[^/]+\/){2,}/i;
    const LOCAL_SCRIPT = /^(?:\.\/)?[\w.-]+\.(?:php\d?|aspx?|cgi|pl|jsp)(?:[?#]|$)/i;
    const SCRIPT_POST = /(?:fetch|\.open|\.post|\.ajax|action\s*=|url\s*:)\s*\(?\s*(?:['"]POST['"]\s*,\s*)?['"]((?:\.\/)?[\w.-]+\.(?:php\d?|aspx?|cgi|pl|jsp)|https?:\/\/[^'"\s]+)['"]/gi;

    // The phishing verdict from gathered page facts.
    function detectPhishing(f) {
      const brands = dataTable('brands') || [];
      const trusted = trustedDomains();
      let url;
      try { url = new URL(f.url); } catch { return verdict('green', 0, ['invalid-url']); }
      if (!/^https?:$/.test(url.protocol)) return verdict('green', 0, []);
      const host = url.hostname.toLowerCase();
      const parts = splitHost(host);
      const signals = phishingUrlSignals(f.url, brands, trusted);
      const add = (code, weight) => signals.push({ code, weight });
      const ownBrand = brands.find((b) => onAnyOf(host, b.domains));
      const onTrusted = onAnyOf(host, trusted);

      const credForms = f.forms.filter((x) => x.password || x.card);
      const hasCreds = credForms.length > 0;
      const ip = ipKind(host);
      if (hasCreds) {
        if (url.protocol === 'http:' && ip !== 'loopback') add('credentials-over-http', 0.35);
        if (ip === 'public') add('credentials-on-ip-host', 0.35);
        for (const form of credForms) {
          const action = form.action;
          if (!action) continue;
          let a;
          try { a = new URL(action, f.url); } catch { continue; }
          // A plain-HTTP page posting to itself is already "credentials-over-http".
          const samePlainOrigin = url.protocol === 'http:' && a.origin === url.origin;
          if (a.protocol === 'http:' && ipKind(a.hostname) !== 'loopback' && !samePlainOrigin) add('credentials-sent-over-http', 0.35);
          else if (/^(?:mailto|data|ftp|file|blob):$/.test(a.protocol)) add('non-http-credential-action', 0.4);
          if (/^https?:$/.test(a.protocol)) {
            const actionReg = registrableOf(a.hostname);
            const known = onAnyOf(a.hostname, SSO_DOMAINS) ||
              (ownBrand && onAnyOf(a.hostname, ownBrand.domains));
            if (EXFIL.test(a.href)) add('credential-form-external-action', 0.55);
            else if (actionReg !== parts.registrable && !known) add('credential-form-external-action', 0.35);
          }
        }
        if (f.inlineScripts.some((s) => EXFIL.test(s))) add('credential-form-external-action', 0.5);
        if (isFreeHost(host)) add('phishing-url-pattern', 0.2);
      }

      // The brand the page presents, against the domain it is on.
      let mismatch = false;
      if (!ownBrand && !onTrusted && (hasCreds || f.recoveryInputs)) {
        const identity = ownIdentity(f, parts, brands);
        // A form that sends to the presented brand's own servers signs in with that brand.
        const postsTo = (b) => credForms.some((x) => x.action && /^https?:/i.test(x.action) && onAnyOf(hostOf(x.action), b.domains));
        const presented = [...presentedBrands(f, brands, credForms, identity).values()].filter((p) => !postsTo(p.brand));
        // Evidence of two kinds, or of the sign-in box itself, is a page dressed as the brand.
        const strength = (p) => (p.kinds.size >= 2 || p.kinds.has('form') || p.kinds.has('fields') || p.kinds.has('title-signin') ? 0.55 : 0.45);
        presented.sort((x, y) => strength(y) - strength(x));
        for (const p of presented.slice(0, 2)) add(`credential-brand-mismatch:${p.brand.name}`, strength(p));
        mismatch = presented.length > 0;
      }
      if (hasCreds) {
        // A sign-in page in a hacked site's content folders.
        const inKitFolder = KIT_FOLDER.test(url.pathname) && !/\/wp-login\.php$|\/administrator\/(?:index\.php)?$/i.test(url.pathname);
        if (inKitFolder) add('phishing-url-pattern', 0.25);
        if (mismatch || inKitFolder) {
          // A page dressed as somebody else's sign-in, or dropped into a content folder, sending what
          // is typed to a script of its own or to a third site from its scripts.
          let local = credForms.some((x) => LOCAL_SCRIPT.test(x.actionRaw || ''));
          for (const src of f.inlineScripts) {
            for (const m of src.matchAll(SCRIPT_POST)) {
              const target = m[1];
              if (/^https?:/i.test(target)) {
                const h = hostOf(target);
                if (h && registrableOf(h) !== parts.registrable && !onAnyOf(h, SSO_DOMAINS)) add('credential-form-external-action', 0.35);
              } else {
                local = true;
              }
            }
          }
          if (local) add('kit-form-handler', 0.15);
        }
      }

      // Content: a wallet recovery phrase asked for, urgency copy, link labels hiding their target.
      if (f.recoveryInputs && RECOVERY_RE.test(f.text) && !(ownBrand && /wallet|ledger|metamask/i.test(ownBrand.name))) {
        add('recovery-phrase-request', 0.6);
      }
      const urgency = matchRules(f.text.slice(0, 20000), URGENCY_RULES, { negation: true, awareness: true });
      const urgencyCount = urgency.reduce((n, h) => n + 1, 0);
      if ((hasCreds && urgencyCount >= 1) || urgencyCount >= 2) add('urgency-login-copy', hasCreds ? 0.3 : 0.2);

      let deceptive = 0;
      // (Most pages have no link label with a dot at all: one search over all of them says so.)
      for (const link of f.links.map((l) => l.text).join('\n').includes('.') ? f.links : []) {
        // Only labels written like an address can hide another one.
        const label = link.text.trim();
        if (!label.includes('.') || label.length > 100 || /\s/.test(label)) continue;
        const m = /^(?:https?:\/\/)?(?:www\.)?((?:[a-z0-9-]+\.)+[a-z]{2,})(?:[/?#]\S*)?$/i.exec(label);
        if (!m || !/^https?:/i.test(link.href)) continue;
        const shown = registrableOf(m[1].toLowerCase());
        const target = hostOf(link.href);
        const targetReg = registrableOf(target);
        if (!targetReg || shown === targetReg || onAnyOf(target, REDIRECTORS)) continue;
        if (!splitHost(m[1].toLowerCase()).suffix || splitHost(m[1].toLowerCase()).suffix === m[1].toLowerCase()) continue;
        deceptive++;
      }
      if (deceptive) add('deceptive-link-domain', deceptive >= 3 ? 0.35 : 0.25);

      return finishPhishing(signals, hasCreds);
    }

    function finishPhishing(signals, hasCreds) {
      // One weight per code (the strongest), codes ordered by weight.
      const best = new Map();
      for (const s of signals) if (!best.has(s.code) || best.get(s.code) < s.weight) best.set(s.code, s.weight);
      const hyphenOnly = [...best.keys()].some((c) => c.startsWith('brand-lookalike:'));
      if (hyphenOnly && best.has('hyphenated-brand-like')) best.set('hyphenated-brand-like', 0.15);
      const entries = [...best.entries()].sort((a, b) => b[1] - a[1]);
      let score = combine(entries.map((e) => e[1]));
      // Without a form to steal anything, address signals alone stay a warning.
      if (!hasCreds && !best.has('recovery-phrase-request')) score = Math.min(score, 0.55);
      return verdict(lightFor(score, 0.6, 0.3), score, entries.map((e) => e[0]));
    }

    // ==========================================================================================
    // Scam
    // ==========================================================================================
    const MARKETPLACES = ['avito.ru', 'youla.ru', 'ozon.ru', 'wildberries.ru', 'ebay.com', 'ebay.co.uk', 'ebay.de', 'olx.ua',
      'olx.pl', 'olx.kz', 'olx.uz', 'craigslist.org', 'amazon.com', 'etsy.com', 'drom.ru', 'auto.ru', 'cian.ru', 'kufar.by',
      'megamarket.ru', 'sbermegamarket.ru', 'aliexpress.com', 'aliexpress.ru', 'market.yandex.ru', 'booking.com', 'airbnb.com',
      'gumtree.com', 'kleinanzeigen.de', 'vinted.com', 'mercari.com', 'offerup.com', 'facebook.com', 'farpost.ru', 'irr.ru'];
    // Each rule has a kind: "strong" money demands are what a fraud is for; "weak" ones (a deposit
    // to book, a prepayment line) are everyday business terms that only matter next to a strong one.
    const SCAM_RULES = {
      advance: [
        { id: 'en-prepay', kind: 'weak', weight: 0.15, re: /(?:advance|up-?front)\s+(?:payment|deposit)|prepayment|deposit\s+(?:is\s+|of\s+[^.]{0,30}\s+is\s+)?required|(?:a|the)\s+(?:\$\s?[\d,.]+\s+|\d+\s*%\s+)?(?:non-?refundable\s+|refundable\s+)?deposit|pay\s+(?:a\s+|the\s+)?(?:\w+\s+){0,2}(?:deposit|holding\s+fee|reservation\s+fee|booking\s+fee)/gi },
        { id: 'ru-prepay', kind: 'weak', weight: 0.15, re: /предоплат\S*|задат(?:ок|ка|ком)|залог\S*|внес(?:ите|ти)\s+(?:\S+\s+)?(?:депозит|аванс)/gi },
        // Money first, the goods, keys or animal sent afterwards by somebody who cannot be met.
        { id: 'en-before', kind: 'strong', weight: 0.4, re: /\b(?:once|after|when|as\s+soon\s+as)\s+(?:you(?:'ve|\s+have)?\s+)?(?:pay|paid|send|sent|transfer|wire)[^.]{0,80}\b(?:i|we)\s*(?:will|'ll|shall)\s+(?:\w+\s+)?(?:mail|send|ship|post|courier|deliver|fedex)|\b(?:keys?|item|car|vehicle|puppy|kitten|pet|parcel|package|phone)\b[^.]{0,60}\b(?:after|once|as\s+soon\s+as)\s+(?:you\s+|we\s+)?(?:receive\s+|get\s+|have\s+)?(?:the\s+|your\s+)?(?:pay|paid|payment|transfer|deposit|money)|send\s+(?:the\s+)?(?:money|payment|deposit)\s+first|to\s+(?:hold|reserve|secure)\s+(?:a|the|your|him|her|this)\s+(?:\w+\s+)?(?:kitten|puppy|pet|item|car|vehicle|apartment|flat|room|house)[^.]{0,60}(?:deposit|pay|send)|(?:deposit|pay)[^.]{0,40}\bto\s+(?:hold|reserve)\s+(?:a|the|your|him|her)\s+(?:\w+\s+)?(?:kitten|puppy|pet|item|car|vehicle|apartment|flat|house)|(?:rest|balance|remainder)[^.]{0,60}(?:paid|pay)\s+before\s+(?:shipping|delivery|dispatch)|refundable\s+if\s+you\s+(?:don't|do\s+not)\s+like/gi },
        { id: 'ru-before', kind: 'strong', weight: 0.4, re: /(?:вышлю|пришлю|отправлю|отправим|передам|передадим)[^.]{0,60}после\s+(?:\d+\s*%\s*)?(?:оплат\S*|перевод\S*|предоплат\S*|залог\S*|задат\S*|внесени\S*)|после\s+(?:перевода|оплаты|внесения)\s+(?:\S+\s+)?(?:залога|предоплаты|задатка)[^.]{0,40}(?:вышлю|пришлю|отправлю)|(?:чтобы|для\s+того\s+чтобы)\s+забронировать\s+(?:щенка|котёнка|котенка|товар|машину|авто\S*|квартиру|телефон)[^.]{0,60}(?:переведите|внесите|оплатите)|бронь\s+(?:держу|сохраню)[^.]{0,60}(?:внес|оплат|перевед)|(?:остальное|оставшуюся\s+сумму|оплату\s+перевозки)[^.]{0,40}перед\s+отправкой/gi },
        // Fees to receive a prize, a payout, a job or a parcel.
        { id: 'en-fee', kind: 'strong', weight: 0.45, re: /(?:release|clearance|processing|transfer|activation|unlock|customs|delivery|insurance|tax)\s+fee\s+(?:to|for|before|in\s+order\s+to)\s+(?:release|receive|claim|get|unlock|withdraw|transfer|deliver)|pay\s+(?:the\s+)?(?:fee|tax|charges?)\s+(?:to|before)\s+(?:release|receive|claim|withdraw)/gi },
        { id: 'en-job-fee', kind: 'strong', weight: 0.45, re: /(?:registration|training|starter[\s-]+kit|onboarding|application|background[\s-]+check|equipment|uniform|certification|activation)\s+(?:fee|charge)|pay\s+(?:a\s+|the\s+)?(?:one-?time\s+)?(?:\$\s?[\d,.]+\s+)?(?:fee|charge)\s+(?:for|to)\s+(?:your\s+|the\s+)?(?:starter|training|kit|registration|equipment|access|start)/gi },
        { id: 'en-channel', kind: 'strong', weight: 0.4, re: /(?:pay|payment|send|transfer|deposit)\b[^.]{0,60}?\b(?:via|by|with|in|through|using)\s+(?:\w+\s+)?(?:western\s+union|moneygram|(?:itunes|apple|steam|google\s+play|amazon|ebay|razer|vanilla|target|walmart)\s+gift\s*cards?|gift\s*card\s+(?:codes?|pins?|numbers?)|itunes\s+cards?|steam\s+cards?|bitcoin|btc|usdt|crypto(?:currency)?)/gi },
        // Person-to-person transfers: normal for a small business, a risk in a private deal.
        { id: 'en-p2p', kind: 'private', weight: 0.35, re: /(?:pay|payment|send|transfer|deposit)\b[^.]{0,60}?\b(?:via|by|with|in|through|using)\s+(?:\w+\s+)?(?:zelle|cash\s*app|venmo|wire\s+transfer)/gi },
        { id: 'en-delivery', kind: 'strong', weight: 0.4, re: /pay\s+(?:a\s+|the\s+)?(?:small\s+)?(?:shipping|delivery|redelivery|customs|clearance|storage|handling)\s+(?:fee|charge|cost)|(?:parcel|package|shipment)\s+(?:is\s+)?(?:on\s+hold|held|awaiting\s+payment)/gi },
        { id: 'en-419', kind: 'strong', weight: 0.45, re: /(?:inheritance|unclaimed\s+(?:fund|estate)|next\s+of\s+kin|beneficiary\s+of|lottery\s+(?:winner|prize)|you\s+(?:have\s+)?(?:won|been\s+selected)|compensation\s+fund|double\s+your\s+(?:bitcoin|btc|eth|crypto|money)|send\s+[\d.,]+\s*(?:btc|eth|usdt|bnb|sol|bitcoin|ethereum)\b[^.]{0,60}\b(?:receive|get)\b)/gi },
        { id: 'ru-fee', kind: 'strong', weight: 0.45, re: /(?:комисси\S*|налог\S*|пошлин\S*|страхов\S*\s+(?:взнос|платёж|платеж)|плат\S*\s+за\s+(?:активаци|разблокировк|вывод))\S*\s+(?:за|для|чтобы)\s+(?:получени|вывод|зачислени|перевод|разблокировк|получить|вывести)\S*|для\s+(?:получения|вывода|зачисления)\s+(?:выигрыша|приза|компенсации|средств|выплаты)\s+(?:необходимо|нужно|требуется)\s+(?:оплатить|внести|перевести)/gi },
        { id: 'ru-job-fee', kind: 'strong', weight: 0.45, re: /(?:оплатить|оплатите|внести|внесите)\s+(?:\S+\s+){0,2}(?:обучени\S*|доступ\S*|регистраци\S*|страховк\S*|взнос\S*|форм[уы]|термосумк\S*|оформлени\S*|униформ\S*|медкнижк\S*|пропуск\S*|материал\S*|заявк\S*)|для\s+(?:трудоустройства|начала\s+работы|доступа\s+к\s+заданиям)\S*\s+(?:необходимо\s+|нужно\s+|требуется\s+)?(?:оплатить|внести|перевести)/gi },
        { id: 'ru-card', kind: 'private', weight: 0.35, re: /(?:переве(?:дите|сти)|перевод\S*|оплат\S*|предоплат\S*|залог\S*|задат\S*)\s+(?:\S+\s+){0,4}на\s+(?:мою\s+|личную\s+|мою\s+личную\s+)?карт[уы]/gi },
        { id: 'ru-delivery', kind: 'strong', weight: 0.4, re: /оплатите\s+(?:\S+\s+)?(?:доставк\S*|пошлин\S*|таможенн\S*|хранени\S*|страховк\S*|перевозк\S*)|посылк\S*\s+(?:ожидает\s+оплаты|задержан\S*|будет\s+возвращен\S*)/gi },
        { id: 'ru-prize', kind: 'strong', weight: 0.4, re: /вы\s+(?:выиграли|стали\s+победител\S*|получили\s+(?:приз|выплату))|вам\s+(?:положена|начислена|одобрена)\s+(?:компенсаци\S*|выплат\S*)|гарантированн\S*\s+доход\S*|удвои\S*\s+(?:биткоин|деньги|вложени)/gi },
      ],
      offPlatform: [
        { id: 'en-chat-only', kind: 'only', re: /(?:whats\s?app|telegram|signal|viber)\s+only|only\s+(?:on\s+|via\s+)?(?:whats\s?app|telegram|signal|viber)|(?:don't|do\s+not|won't)\s+(?:check|answer|reply)[^.]{0,30}(?:here|messages|e-?mail)/gi },
        { id: 'en-chat', kind: 'plain', re: /(?:contact|text|message|reach|write|call)\s+(?:me|us)\s+(?:only\s+)?(?:on|via|at|through|in)\s+(?:whats\s?app|telegram|signal|viber|wechat|kik)|(?:whats\s?app|telegram)\s+only|continue\s+(?:the\s+)?(?:conversation|chat)\s+(?:on|in)\s+(?:whats\s?app|telegram)|(?:add|message)\s+me\s+on\s+(?:whats\s?app|telegram)|(?:e-?mail)\s+me\s+(?:at|on|directly)/gi },
        { id: 'ru-chat-only', kind: 'only', re: /только\s+(?:в|во|через)\s+(?:whats\s?app|ватс\s?ап|вотс\s?ап|вацап|телеграм\S*|телегу|тг|telegram|viber|вайбер\S*)|здесь\s+(?:не\s+отвечаю|отвечаю\s+редко|редко\s+отвечаю)|на\s+сообщения\s+(?:здесь|на\s+сайте)\s+не\s+отвечаю|на\s+сообщения\s+(?:на|в)\s+\S+\s+не\s+отвечаю|пишите\s+только\s+(?:в|во|на)\s+\S+/gi },
        { id: 'ru-chat', kind: 'plain', re: /(?:пиши(?:те)?|напиши(?:те)?|свяжитесь|звоните|общение|связь|отвечаю)\s+(?:мне\s+|со\s+мной\s+)?(?:только\s+)?(?:в|во|через)\s+(?:whats\s?app|ватс\s?ап|вотс\s?ап|вацап|телеграм\S*|телегу|тг|telegram|viber|вайбер\S*|личк\S*)|(?:whats\s?app|ватсап|вотсап|телеграм|viber|вайбер)\s*[:\-–—]?\s*\+?[78]\s?[\d\s()\-]{9,}/gi },
      ],
      payout: [
        { id: 'en-payout', kind: 'strong', weight: 0.45, re: /(?:receive|claim|get|withdraw|accept)\s+(?:your\s+|the\s+)?(?:payment|money|funds|payout|refund|compensation|winnings|transfer)\b[^.]{0,60}\b(?:card|account)|buyer\s+has\s+(?:already\s+)?paid|payment\s+(?:is\s+)?(?:on\s+hold|reserved|pending)\s+until|confirm\s+(?:the\s+)?receipt\s+of\s+(?:funds|payment|money)/gi },
        // A platform said to hold the money of a deal made outside it.
        { id: 'en-escrow', kind: 'strong', weight: 0.4, re: /(?:ebay|amazon|paypal|google|craigslist|facebook|airbnb)\s+(?:will\s+)?(?:handle|hold|protect|process|secure)\S*\s+(?:the\s+)?(?:transaction|payment|funds|deal)|(?:buyer|vehicle|purchase)\s+protection\s+program/gi },
        { id: 'ru-payout', kind: 'strong', weight: 0.45, re: /(?:получ(?:ить|ения|ите)|зачислени\S*|вывод\S*)\s+(?:денег|деньги|средств\S*|оплат\S*|перевод\S*|выплат\S*|компенсаци\S*)|покупатель\s+(?:уже\s+)?оплатил|(?:деньги|средства|оплата)\s+(?:зарезервирован\S*|заморожен\S*|поступ\S*\s+после)|подтвердите\s+получение\s+(?:средств|денег|оплаты|перевода)/gi },
      ],
      // A "safe deal" or delivery payment arranged by the other party through a link of theirs.
      safeDeal: [
        { id: 'ru-safe-deal', kind: 'strong', weight: 0.45, re: /безопасн\S*\s+сделк\S*[^.]{0,100}(?:ссылк\S*|пришлю|отправлю|скину|оформлю)|(?:пришлю|отправлю|скину|сброшу)\s+(?:вам\s+|тебе\s+)?ссылк\S*\s+(?:на\s+)?(?:оплат\S*|безопасн\S*|доставк\S*|сделк\S*)|(?:оформим|оформлю)\s+(?:через\s+)?(?:безопасн\S*\s+сделк\S*|доставк\S*)\s+(?:авито|юл[аы]|сдэк\S*|cdek|boxberry|почт\S*|dpd)/gi },
        { id: 'en-safe-deal', kind: 'strong', weight: 0.45, re: /(?:i(?:'ll|\s+will)|we(?:'ll|\s+will))\s+send\s+you\s+(?:a\s+|the\s+)?(?:secure\s+|safe\s+)?(?:payment|checkout|invoice|escrow|delivery)\s+link|(?:shipping|delivery|courier|pet\s+delivery)\s+(?:company|service|agency)\s+(?:will\s+)?(?:hold|collect|receive|keep)\s+(?:the\s+|your\s+)?(?:payment|money|funds)/gi },
      ],
      urgency: [
        { id: 'en-distress', kind: 'distance', weight: 0.25, re: /i\s*(?:'m|am)\s+(?:currently\s+)?(?:abroad|overseas|deployed|offshore|out\s+of\s+(?:the\s+)?(?:country|town)|on\s+(?:a\s+)?(?:ship|rig|mission)|at\s+sea)|(?:military|army)\s+(?:deployment|base|service)|oil\s+rig|can(?:'t|not)\s+(?:meet|show)\s+(?:you\s+)?(?:(?:the|it|him|her)\s+)?(?:in\s+person|(?:car|apartment|item|flat|house|puppy|kitten|place|property|room|home|vehicle)\b)|(?:sick|ill|dying)\s+(?:mother|father|child|son|daughter|wife|husband)|hospital\s+bills?|leaving\s+the\s+country|(?:relocated|moved|transferred)\s+(?:to\s+[a-z]+\s+)?(?:for|with)\s+(?:work|my\s+job|the\s+army)|live\s+in\s+a\s+remote\s+area|(?:do\s+not|don't)\s+(?:allow|accept)\s+visits|no\s+visits/gi },
        { id: 'ru-distress', kind: 'distance', weight: 0.25, re: /(?:нахожусь|я)\s+(?:сейчас\s+)?(?:за\s+границей|в\s+командировке|в\s+другом\s+городе|на\s+вахте|в\s+рейсе|в\s+армии|на\s+сво)|уезжаю\s+(?:за\s+границу|из\s+страны|срочно)|(?:показать|встретиться)\s+(?:лично\s+)?не\s+(?:могу|смогу|получится)|(?:не\s+могу|не\s+смогу)\s+(?:показать|встретиться)|(?:болеет|больна|болен|в\s+больнице)\s+(?:мама|мать|ребёнок|ребенок|сын|дочь|муж|жена)|(?:деньги|средства)\s+(?:нужны\s+)?на\s+(?:лечение|операцию)|(?:работаю|живу|нахожусь)\s+(?:сейчас\s+)?(?:в|во|на)\s+(?:германии|турции|польше|израиле|сша|америке|европе|китае|дубае|оаэ|казахстане|грузии|испании|италии|финляндии|норвегии|англии|канаде|севере|вахте)|(?:приехать\s+)?посмотреть\s+(?:лично\s+)?не\s+(?:получится|выйдет|смогу)/gi },
        { id: 'en-urgent', kind: 'pressure', weight: 0.15, re: /urgent(?:ly)?\s+(?:sale|need|request)|must\s+sell\s+(?:today|quickly|asap|this\s+week)|(?:offer|deal)\s+(?:expires|ends)\s+(?:today|tonight|in\s+\d+\s+(?:minutes|hours))|act\s+(?:now|fast|immediately)|only\s+\d+\s+(?:spots?|places?|seats?)\s+left|many\s+(?:other\s+)?(?:buyers|people)\s+(?:are\s+)?interested/gi },
        { id: 'ru-urgent', kind: 'pressure', weight: 0.15, re: /срочн\S*\s+(?:продаж\S*|продаю|продам|нужны\s+деньги)|только\s+сегодня|ссылка\s+действительна\s+\d+|в\s+течение\s+\d+\s+(?:минут|час)\S*|осталось\s+\d+\s+(?:мест|штук|час)|много\s+(?:желающих|покупателей)|кто\s+первый\s+(?:оплатит|внесёт|внесет)/gi },
        { id: 'en-first-pay', kind: 'pressure', weight: 0.2, re: /first\s+come,?\s+first\s+served|(?:send|pay)\s+(?:the\s+)?(?:deposit|payment)\s+today|(?:several|many|other)\s+(?:other\s+)?(?:people|buyers|families)\s+(?:are\s+)?interested|go\s+fast/gi },
        { id: 'ru-first-pay', kind: 'pressure', weight: 0.2, re: /желающих\s+много|кто\s+первый\s+(?:внес|оплат|перевед)\S*|разбирают\s+быстро|бронь\s+держу\s+только/gi },
      ],
    };
    const PRICE = /[$€£₽]\s?\d|\d\s?(?:₽|руб|р\.|usd|eur|\$|€|£|грн|тенге|₸)/i;
    // A private person's listing (not a shop's or a company's page).
    const PRIVATE_LISTING = /(?:^|[^a-zа-яё])(?:продам|продаю|продаётся|продается|сдаю|сдам|отдам|частное\s+лицо|собственник\S*|от\s+собственника|for\s+sale\s+by\s+owner|selling\s+my|i(?:'m|\s+am)\s+selling|posted\s+\d+\s+(?:days?|hours?)\s+ago|ad\s+#\d+)(?![a-zа-яё])/i;
    // Escrow a buyer can check independently: a bank's letter of credit, escrow accounts, escrow.com.
    const GENUINE_ESCROW = /аккредитив|эскроу|escrow\.com|ячейк\S*\s+банк|через\s+нотариус/i;
    const CHAT_HOSTS = ['wa.me', 'api.whatsapp.com', 'chat.whatsapp.com', 't.me', 'telegram.me', 'telegram.dog', 'signal.me', 'viber.click', 'invite.viber.com'];

    function detectScam(f) {
      const text = f.text;
      // (Only a short text can be empty of content; collapsing a long one costs real time.)
      if (text.length < 2000 && text.replace(/\s+/g, '').length < 40) return verdict('green', 0, ['empty-content']);
      const host = hostOf(f.url);
      const onMarketplace = onAnyOf(host, MARKETPLACES);
      const sample = (f.title + '\n' + text).slice(0, 50000);
      const gated = (re) => passes(gateOf(re.source), textForm(sample)) && re.test(sample);
      const listing = onMarketplace || (gated(PRIVATE_LISTING) && PRICE.test(sample));
      const match = (rules) => matchRules(sample, rules, { awareness: true });

      // Money asked for: strong demands and everyday deposit terms.
      const chat = match(SCAM_RULES.offPlatform);
      const insisting = chat.some((h) => /-only$/.test(h.id));
      const advance = match(SCAM_RULES.advance);
      // A transfer to a person's card or wallet is a risk in a private deal, not in a shop's terms;
      // paying before the item is sent is how a marketplace's own checkout works, until the seller
      // takes the deal off it.
      const strongKind = (h) => {
        const kind = SCAM_RULES.advance.find((r) => r.id === h.id).kind;
        if (kind === 'private') return listing;
        if (/-before$/.test(h.id) && onMarketplace) return insisting;
        return kind === 'strong';
      };
      const strongAdvance = advance.filter(strongKind);
      const weakAdvance = advance.length > strongAdvance.length;
      // The marketplace's own payout pages are real; elsewhere a payout asking for a card is not.
      const payout = onMarketplace ? [] : match(SCAM_RULES.payout);
      const cardField = f.forms.some((x) => x.card);
      const safeDeal = gated(GENUINE_ESCROW) ? [] : match(SCAM_RULES.safeDeal);

      // Moving the conversation to a messenger: insisting on it, or merely offering one.
      // One search over all the addresses tells whether any link is worth a closer look.
      const hrefs = f.links.map((l) => l.href).join('\n');
      const anyChat = /wa\.me|whatsapp|t\.me|telegram|signal\.me|viber|(?:^|\n)tg:/i.test(hrefs);
      const chatLinks = !anyChat ? [] : f.links.filter((l) => {
        if (!/wa\.me|whatsapp|t\.me|telegram|signal\.me|viber|^tg:/i.test(l.href)) return false;
        if (/^(?:whatsapp|viber|tg):/i.test(l.href)) return true;
        const h = hostOf(l.href);
        return onAnyOf(h, CHAT_HOSTS);
      });
      const offered = insisting || chat.length > 0 || chatLinks.length > 0;

      const urgency = match(SCAM_RULES.urgency);
      const kindOf = (h) => SCAM_RULES.urgency.find((r) => r.id === h.id).kind;
      const distance = urgency.filter((h) => kindOf(h) === 'distance');
      const pressure = urgency.filter((h) => kindOf(h) === 'pressure');

      const strongIds = new Set([...strongAdvance, ...payout, ...safeDeal].map((h) => h.id));
      const categories = [];
      const cat = (code, weight, extra = 0) => { if (weight > 0) categories.push({ code, weight: Math.min(0.7, weight + extra) }); };
      const top = (hits) => (hits.length ? Math.max(...hits.map((h) => h.weight)) : 0);
      const repeats = (hits) => 0.05 * Math.max(0, hits.reduce((n, h) => n + h.count, 0) - 1);
      cat('advance-fee-requested', strongAdvance.length ? top(strongAdvance) : weakAdvance ? 0.15 : 0, strongAdvance.length ? repeats(strongAdvance) : 0);
      cat('suspicious-escrow-or-payout', top(payout), payout.length && cardField ? 0.2 : 0);
      cat('fake-safe-deal', top(safeDeal));
      // Insisting on a messenger takes a private deal out of the platform's protection; a business
      // that books through WhatsApp does not.
      cat('off-platform-redirect', insisting ? (listing ? 0.35 : 0.1) : offered ? (listing ? 0.1 : 0.05) : 0);
      cat('urgency-or-distress-excuse', Math.max(top(distance), top(pressure)), distance.length && pressure.length ? 0.1 : 0);

      categories.sort((a, b) => b.weight - a.weight);
      let score = combine(categories.map((c) => c.weight));
      // A demand for money together with an excuse, a messenger, a deadline or a second demand is
      // what fraud looks like; each of those alone is ordinary.
      const partners = (distance.length ? 1 : 0) + (pressure.length ? 1 : 0) + (offered ? 1 : 0) + (cardField && payout.length ? 1 : 0) +
        (strongIds.size >= 2 ? 1 : 0);
      if (strongIds.size) {
        if (partners) score = Math.min(1, score + 0.12 * Math.min(3, partners));
        else score = Math.min(score, 0.55);
      } else if (listing && insisting) {
        // A private listing whose seller will only talk elsewhere: a warning.
        score = Math.min(Math.max(score, 0.35) + (distance.length ? 0.1 : 0), 0.55);
      } else {
        score = Math.min(score, distance.length && listing ? 0.35 : 0.25);
      }
      const status = lightFor(score, 0.6, 0.3);
      // A green verdict lists nothing: the everyday terms it saw are not findings.
      return verdict(status, score, status === 'green' ? [] : categories.map((c) => c.code));
    }

    // ==========================================================================================
    // PsyOps & state propaganda
    // ==========================================================================================
    const ACRONYMS = new Set(['NATO', 'USA', 'USSR', 'COVID', 'NASA', 'FIFA', 'UEFA', 'OPEC', 'UNESCO', 'UNICEF', 'NHS', 'CEO', 'HTML',
      'HTTP', 'JSON', 'WHO', 'FBI', 'CIA', 'NSA', 'IPHONE', 'LGBT', 'BRICS', 'ASEAN', 'IMF', 'OSCE', 'IAEA', 'ФСБ', 'СССР', 'США',
      'НАТО', 'РФ', 'ВСУ', 'ООН', 'МВД', 'МИД', 'ЦБ', 'ЕС', 'ВОЗ', 'ГИБДД', 'ЖКХ', 'ОСАГО', 'ВТБ', 'СВО', 'ДНР', 'ЛНР', 'ЧП', 'КПРФ',
      'ЛДПР', 'ФНС', 'ПФР', 'МЧС', 'ТАСС', 'РИА', 'ВВП', 'НДС', 'ИИ', 'NEWS', 'LIVE']);
    const US_VS_THEM = [
      { id: 'en', re: wordRe('enem(?:y|ies) of the (?:people|nation|state)|traitors?|fifth column|globalists?|the elites?|deep state|they (?:want|don\'t want) you to|(?:real|true) patriots|sheeple|wake up,? people|mainstream media (?:lies|won\'t)|puppet (?:regime|government)|the west(?:ern)? (?:elites?|masters|puppets)|nazi regime|junta|anglo-saxons?|russophob\\w*|collective west|us versus them|useful idiots') },
      { id: 'ru', re: wordRe('враг\\S* народа|пят\\S* колонн\\S*|иноагент\\S*|иностранн\\S* агент\\S*|национал-предател\\S*|нацпредател\\S*|предател\\S*|коллективн\\S* запад\\S*|англосакс\\S*|западн\\S* (?:кураторы|хозяева|марионетк\\S*|элит\\S*)|марионеточн\\S*|киевск\\S* режим\\S*|укронацист\\S*|киевск\\S* хунт\\S*|нацистск\\S* режим\\S* (?:киева|зеленского)|русофоб\\S*|недруж\\S* стран\\S*|глобалист\\S*|либерал\\S* (?:предател|отщепен)\\S*|они хотят (?:уничтожить|разрушить|отнять)') },
    ];
    const MANIPULATIVE = [
      { id: 'en', re: wordRe('shocking|you won\'t believe|bombshell|exposed|cover-?up|false flag|the truth (?:they|about)|what they don\'t (?:want|tell)|share (?:this )?before (?:it\'s|it is) (?:deleted|removed)|100% (?:proof|true)|mainstream media (?:silent|hiding)|disgrace|hysteria|outrageous|provocation|they are hiding|wake up|must see|banned (?:video|truth)|destroyed|humiliated|catastrophe') },
      { id: 'ru', re: wordRe('шок\\S*|сенсаци\\S*|вся правда|правда о|скрывают|замалчива\\S*|разоблачен\\S*|разоблачи\\S*|срочно распространи\\S*|позор\\S*|истери\\S*|провокаци\\S*|фейк\\S*|вброс\\S*|беспредел|катастроф\\S*|уничтожил\\S*|унизил\\S*|в шоке|жуткие подробности|кощунств\\S*|сатанист\\S*|бандеровц\\S*|дегенерат\\S*') },
    ];

    // The vocabulary of state war and foreign-policy narratives: terms that reporting attributes
    // to their authors ("what the Kremlin calls ...", quotation marks) and that propaganda uses as
    // its own words.
    const NARRATIVE = [
      { id: 'en', re: wordRe('ki[e]?v regime|kyiv regime|zelensky regime|neo-?nazi (?:regime|battalions?|junta|government|formations?)|denazifi\\w*|demilitari[sz]ation of ukraine|special military operation|nato aggression|aggressive nato|anglo-saxons?|russophob\\w*|collective west|western (?:curators|handlers|sponsors|masters|puppeteers)|puppet (?:regime|government|state)|colou?r revolutions?|us-funded biolabs?|secret biolabs?|biological laborator\\w+|anti-china forces|taiwan separatists?|splittists?|western hegemony|us hegemony|hegemonic west|so-called ukraine|regime in kiev') },
      { id: 'ru', re: wordRe('киевск\\S* режим\\S*|режим\\S* зеленского|неонацист\\S*|денацификаци\\S*|демилитаризаци\\S*|укронацист\\S*|бандеровц\\S*|бандеровск\\S*|нацбат\\S*|западн\\S* (?:кураторы|кураторов|хозяева|хозяев|спонсоры|покровител\\S*)|англосакс\\S*|коллективн\\S* запад\\S*|русофоб\\S*|цветн\\S* революци\\S*|биолаборатори\\S*|так называем\\S* украин\\S*|агресси\\S* нато|нато-?вск\\S* агресс\\S*|гегемони\\S* (?:сша|запада)|укрорейх\\S*|киевск\\S* хунт\\S*|марионеточн\\S* режим\\S*') },
    ];
    // A phrase in quotation marks, or named as someone else's word, is reported, not used.
    const ATTRIBUTED = /(?:so-called|what\s+(?:\S+\s+){0,3}(?:calls?|called|terms?|describes?)|(?:calls?|called|dubbed|termed|described)\s+(?:it\s+|this\s+|them\s+)?(?:as\s+)?(?:an?\s+|the\s+)?|так\s+называем\S*|как\s+(?:это\s+|её\s+|его\s+|их\s+)?называ\S*(?:\s+\S+){0,2}|[«"“'‘„])\s*$/i;
    // Occurrences of the rules' phrases, leaving out attributed ones; [count, distinct phrases].
    function narrativeHits(text, rules) {
      let count = 0;
      const distinct = new Set();
      const form = textForm(text);
      for (const r of rules) {
        if (!passes(gateOf(r.re.source), form)) continue;
        const re = regexOf(r.re.source, 'gi');
        re.lastIndex = 0;
        let m;
        while ((m = re.exec(text)) && count < 60) {
          const lead = /^[^a-zа-яё0-9]/i.test(m[0]) ? 1 : 0;
          const start = m.index + lead;
          if (ATTRIBUTED.test(text.slice(Math.max(0, start - 40), start))) continue;
          count++;
          distinct.add(m[0].slice(lead).toLowerCase().slice(0, 8));
        }
      }
      return [count, distinct.size];
    }

    function shoutingTitle(title) {
      const letters = [...title].filter((c) => /[a-zа-яёα-ω]/i.test(c));
      if (letters.length < 12) return false;
      const upper = letters.filter((c) => c !== c.toLowerCase() && c === c.toUpperCase()).length;
      if (upper / letters.length >= 0.6) return true;
      const words = title.split(/[^a-zа-яё]+/i).filter((w) => w.length >= 4 && w === w.toUpperCase() && w !== w.toLowerCase() && !ACRONYMS.has(w));
      return words.length >= 2;
    }
    function punctuationHype(title, headings, text) {
      const head = [title, ...headings].join(' ');
      const inHead = (head.match(/[!?]{2,}|!\s*!/g) || []).length;
      const inText = (text.slice(0, 30000).match(/[!?]{2,}/g) || []).length;
      const bangs = (head.match(/!/g) || []).length;
      return inHead >= 1 || inText >= 3 || bangs >= 3;
    }
    const countHits = (text, rules) => {
      const form = textForm(text);
      return rules.reduce((n, r) => n + (passes(gateOf(r.re.source), form) ? (text.match(regexOf(r.re.source, 'gi')) || []).length : 0), 0);
    };

    function detectPsyops(f) {
      const host = hostOf(f.url);
      const parts = splitHost(host);
      const outlets = dataTable('stateMedia') || [];
      const freedom = dataTable('pressFreedom') || {};
      const signals = [];
      const findings = [];
      const add = (code, weight) => signals.push({ code, weight });
      const outlet = outlets.find((o) => hostMatches(host, o.domain));
      if (outlet) {
        add(outlet.level === 'state' ? 'state-propaganda' : 'state-source-risk', outlet.level === 'state' ? 0.7 : 0.4);
        findings.push(`${outlet.name} (${outlet.domain}): ${outlet.source}`);
      }
      const tld = parts.suffix.split('.').pop().toUpperCase();
      const country = outlet ? outlet.country : (tld.length === 2 ? ({ UK: 'GB', SU: 'RU', 'XN--P1AI': 'RU' }[tld] || tld) : '');
      const risk = freedom[country];
      const headline = f.headings[0] || '';
      if (shoutingTitle(f.title) || shoutingTitle(headline)) add('shouting-title', 0.15);
      if (punctuationHype(f.title, f.headings.slice(0, 8), f.text)) add('punctuation-hype', 0.12);
      const body = (f.title + '\n' + f.headings.join('\n') + '\n' + f.text).slice(0, 50000);
      const [them] = narrativeHits(body, US_VS_THEM);
      // Two phrases weigh as much as three on a short page (splitting a long text into words is
      // costly, so it is counted only when it decides).
      const shortPage = () => body.split(/\s+/).length < 600;
      const themWeight = them >= 3 || (them >= 2 && shortPage()) ? Math.min(0.4, 0.2 + 0.03 * them) : 0;
      // State narratives in the page's own voice (the enemy named as a "regime", "neo-Nazis",
      // "the collective West"): one phrase may be a quotation; several distinct ones, repeated,
      // are the page's framing, and they are the sharpest form of "us versus them".
      const [told, kinds] = narrativeHits(body, NARRATIVE);
      const narrativeWeight = kinds >= 2 && told >= 3 ? Math.min(0.65, 0.3 + 0.05 * (told - 3) + 0.05 * (kinds - 2)) : 0;
      if (narrativeWeight) findings.push(`State war or foreign-policy narrative phrases: ${told}`);
      if (themWeight || narrativeWeight) add('us-vs-them', Math.min(0.65, combine([themWeight, narrativeWeight])));
      const manip = countHits(body, MANIPULATIVE);
      if (manip >= 3) {
        add(`psyops-signals:${manip}`, Math.min(0.35, 0.1 + 0.03 * manip));
        findings.push(`Loaded or manipulative phrases: ${manip}`);
      }
      if (them) findings.push(`"Us versus them" framing: ${them}`);
      // The country's press-freedom situation is context: it strengthens what the page itself
      // shows, and on its own is only noted, not counted as a sign of manipulation.
      if (risk && (outlet || f.newsLike)) {
        findings.push(`Press freedom (${country}): ${risk === 'high' ? 'very serious situation' : 'difficult situation'}`);
        if (signals.length) add('press-freedom-risk', risk === 'high' ? 0.1 : 0.05);
      }
      signals.sort((a, b) => b.weight - a.weight);
      const score = combine(signals.map((s) => s.weight));
      return verdict(lightFor(score, 0.6, 0.25), score, signals.map((s) => s.code), findings);
    }

    // ==========================================================================================
    // Cyber risks: vulnerable libraries and outdated CMS
    // ==========================================================================================
    const VERSION_RE = '[0-9][0-9.a-z_\\-]+';
    let vulnIndex = null;
    function vulnerabilityIndex() {
      if (vulnIndex) return vulnIndex;
      vulnIndex = librariesOf(dataTable('vulns') || {});
      return vulnIndex;
    }
    // The banner patterns and the affected ranges sit in tables of their own: most pages need the
    // banners of no library (no inline code) and the ranges of one or two, so each is read only
    // when asked for.
    let bannerIndex = null;
    function bannerPatterns(lib) {
      if (!bannerIndex) bannerIndex = new Map(librariesOf(dataTable('vulnBanners') || {}).map((l) => [l.key, l.content]));
      return bannerIndex.get(lib.key) || [];
    }
    const rangeCache = new Map();
    function affectedRanges(lib) {
      if (!rangeCache.has(lib.key)) {
        let ranges = [];
        try { ranges = JSON.parse((dataTable('vulnRanges') || {})[lib.key] || '[]'); } catch {}
        rangeCache.set(lib.key, Array.isArray(ranges) ? ranges : []);
      }
      return rangeCache.get(lib.key);
    }
    // The libraries of the vulnerability table with the sources of their version patterns; each
    // pattern is compiled when a text could match it (see `versionIn`).
    // A pattern's source is written out only when its gate lets a text through (most never are).
    class VersionPattern {
      constructor(raw, gate) { this.raw = raw; this.gate = gate; this.written = null; }
      get source() { return this.written || (this.written = this.raw.replace(/§§version§§/g, VERSION_RE)); }
    }
    function librariesOf(table) {
      const patterns = (list, gates) => {
        const out = [];
        for (let i = 0; list && i < list.length; i++) out.push(new VersionPattern(list[i], gates && gates[i]));
        return out;
      };
      return Object.entries(table).map(([key, lib]) => ({
        key, name: lib.n, uri: patterns(lib.u, lib.ug), file: patterns(lib.f, lib.fg), content: patterns(lib.c, lib.cg),
        packages: lib.p || [],
      }));
    }
    const firstGroup = (re, s) => { const m = re.exec(s); return m ? (m.slice(1).find((g) => g && /^\d/.test(g)) || null) : null; };
    // The version captured by the first of the patterns that matches the text of `form`.
    function versionIn(patterns, form) {
      for (const p of patterns) {
        if (!passes(p.gate, form)) continue;
        const re = regexOf(p.source);
        const v = re && firstGroup(re, form.text);
        if (v) return v;
      }
      return null;
    }

    // Public CDNs name the package and its version in the path: jsDelivr "npm/NAME@VER",
    // unpkg "NAME@VER", cdnjs and Google "libs/NAME/VER", and a few vendors' own CDNs.
    const CDN_PATHS = [
      /^https?:\/\/(?:cdn|fastly|gcore|testingcf|originfastly)\.jsdelivr\.net\/npm\/((?:@[^/@]+\/)?[^/@]+)@([^/]+)/i,
      /^https?:\/\/(?:cdn|fastly)\.jsdelivr\.net\/gh\/[^/]+\/([^/@]+)@([^/]+)/i,
      /^https?:\/\/(?:unpkg\.com|esm\.sh|cdn\.skypack\.dev|npmcdn\.com)\/((?:@[^/@]+\/)?[^/@]+)@([^/?]+)/i,
      /^https?:\/\/(?:cdnjs\.cloudflare\.com|ajax\.googleapis\.com|cdn\.bootcdn\.net|lib\.baomitu\.com|cdnjs\.loli\.net|mirrors\.sustech\.edu\.cn\/cdnjs)\/ajax\/libs\/([^/]+)\/([^/]+)\//i,
      /^https?:\/\/(?:stackpath|maxcdn|netdna)\.bootstrapcdn\.com\/(bootstrap|twitter-bootstrap)\/([^/]+)\//i,
      /^https?:\/\/code\.jquery\.com\/(ui|mobile)\/([^/]+)\//i,
      /^https?:\/\/yastatic\.net\/([a-z][a-z0-9.-]*)\/(\d[^/]*)\//i,
    ];
    const CDN_ALIASES = { ui: 'jqueryui', mobile: 'jquerymobile', twitterbootstrap: 'bootstrap', jqueryvalidate: 'jqueryvalidation', pdfjsdist: 'pdf', jqueryuidist: 'jqueryui' };
    const packageKey = (name) => {
      const k = String(name).toLowerCase().replace(/\.?js$/, '').replace(/[^a-z0-9]/g, '');
      return CDN_ALIASES[k] || k;
    };
    let packageIndex = null;
    // The library of a CDN path and its version; a range ("^3", "latest") names no version, and
    // "3.4" stands for the newest 3.4.x the CDN would serve.
    function cdnLibrary(url) {
      for (const re of CDN_PATHS) {
        const m = re.exec(url);
        if (!m) continue;
        const version = decodeURIComponent(m[2]);
        if (!/^v?\d+\.\d+(?:\.\d+)?(?:[-.+][0-9a-z.]+)?$/i.test(version)) return null;
        if (!packageIndex) {
          packageIndex = new Map();
          for (const lib of vulnerabilityIndex()) {
            for (const n of [lib.key, ...(lib.packages || [])]) if (!packageIndex.has(packageKey(n))) packageIndex.set(packageKey(n), lib);
          }
        }
        const lib = packageIndex.get(packageKey(m[1]));
        if (!lib) return null;
        const v = version.replace(/^v/i, '');
        return { lib, version: v, compareAs: /^\d+\.\d+$/.test(v) ? v + '.99999' : v };
      }
      return null;
    }

    // Libraries and versions found in script addresses, inline banners and page globals.
    function detectLibraries(f) {
      const found = new Map();
      const note = (lib, version, evidence, compareAs) => {
        if (!version || !/^\d/.test(version)) return;
        version = version.replace(/[._-]+(?:min|slim|dist|pack)$/i, '').replace(/\.$/, '');
        const k = lib.key + '@' + version;
        if (!found.has(k)) found.set(k, { lib, version, evidence, compareAs: compareAs || version });
      };
      const index = vulnerabilityIndex();
      for (const src of f.scripts) {
        let path = src;
        try { const u = new URL(src, f.url); path = u.href; } catch {}
        const file = fileNameOf(path);
        const pathForm = textForm(path), fileForm = textForm(file);
        let matched = false;
        for (const lib of index) {
          const v = versionIn(lib.uri, pathForm) || versionIn(lib.file, fileForm);
          if (v) { note(lib, v, 'script address'); matched = true; }
        }
        if (!matched) {
          const cdn = cdnLibrary(path);
          if (cdn) note(cdn.lib, cdn.version, 'CDN address', cdn.compareAs);
        }
      }
      // Only script code: JSON data blocks and templates can quote anything.
      for (const code of f.inlineCode) {
        const head = textForm(code.slice(0, 4000));
        for (const lib of index) {
          const v = versionIn(bannerPatterns(lib), head);
          if (v) note(lib, v, 'file banner');
        }
      }
      for (const [key, version] of Object.entries(f.globals || {})) {
        const lib = index.find((l) => l.key === key);
        if (lib && typeof version === 'string') note(lib, version, 'page global');
      }
      return [...found.values()];
    }

    // CMS releases named by the page's markup: the generator tag, else the versions of core assets
    // (WordPress appends its own version to its core files) and the folders only old release
    // lines have (Joomla 3's "media/jui", Drupal 7's "misc/drupal.js" and "sites/all").
    const WP_CORE_ASSET = /\/wp-includes\/(?:js\/wp-emoji-release\.min\.js|js\/wp-emoji(?:-loader)?(?:\.min)?\.js|js\/wp-embed(?:\.min)?\.js|js\/comment-reply(?:\.min)?\.js|css\/dist\/block-library\/(?:style|theme)(?:\.min)?\.css|css\/dashicons(?:\.min)?\.css|css\/admin-bar(?:\.min)?\.css|js\/admin-bar(?:\.min)?\.js)\?(?:[^"'\s]*&)?ver=(\d+\.\d+(?:\.\d+)?)(?![\d.])/;
    function cmsReleases(f) {
      const table = dataTable('cms') || [];
      const byName = (name) => table.find((c) => c.name === name);
      const out = [];
      const seen = new Set();
      const push = (cms, version) => { if (cms && version && !seen.has(cms.name)) { seen.add(cms.name); out.push({ cms, version }); } };
      for (const gen of f.generators) {
        const g = gen.trim();
        for (const cms of table) {
          const m = passes(cms.gate, textForm(g)) && regexOf(cms.generator, 'i').exec(g);
          if (m && m[1]) { push(cms, m[1].replace(/\.$/, '')); break; }
        }
      }
      const assets = f.assets.filter(Boolean).map((a) => (a.includes('\\/') ? a.replace(/\\\//g, '/') : a));
      const code = f.inlineCode.join('\n').slice(0, 200000).replace(/\\\//g, '/');
      if (!seen.has('WordPress')) {
        const versions = new Map();
        for (const a of [...assets, ...(code.includes('wp-includes') ? code.match(/[^"'\s]*\/wp-includes\/[^"'\s]*/g) || [] : [])]) {
          const m = a.includes('/wp-includes/') && WP_CORE_ASSET.exec(a);
          if (m) versions.set(m[1], (versions.get(m[1]) || 0) + 1);
        }
        const best = [...versions.entries()].sort((a, b) => b[1] - a[1])[0];
        if (best) push(byName('WordPress'), best[0]);
      }
      // Only addresses naming those folders can show them (a path is part of its address).
      const paths = assets.filter((a) => a.includes('/media/jui/') || a.includes('misc/drupal.js'))
        .map((a) => { const u = liteUrl(a.startsWith('//') ? 'https:' + a : a); return u ? u.path : withoutQuery(a); });
      if (!seen.has('Joomla') && paths.some((p) => /\/media\/jui\/(?:js|css)\//.test(p))) push(byName('Joomla'), '3.x');
      if (!seen.has('Drupal') && (paths.some((p) => /(?:^|\/)misc\/drupal\.js$/.test(p) && !/\/core\/misc\//.test(p)) || /jQuery\.extend\(\s*Drupal\.settings/.test(code))) push(byName('Drupal'), '7');
      return out;
    }

    const SEVERITY_NAME = ['none', 'low', 'medium', 'high', 'critical'];
    const SEVERITY_WEIGHT = [0, 0.15, 0.35, 0.65, 0.8];

    function detectCyber(f) {
      const reasons = [];
      const findings = [];
      const weights = [];
      let url;
      try { url = new URL(f.url); } catch { url = null; }
      const isHttp = url && url.protocol === 'http:' && ipKind(url.hostname) !== 'loopback' && url.hostname !== 'localhost';
      for (const { lib, version, compareAs } of detectLibraries(f)) {
        const hits = affectedRanges(lib).filter(([from, below]) => inRange(compareAs, from, below));
        if (!hits.length) continue;
        // CVE identifiers first: they are what a reader can look up.
        const all = [...new Set(hits.flatMap((h) => h[3]))];
        const ids = [...all.filter((i) => i.startsWith('CVE-')), ...all.filter((i) => i.startsWith('GHSA-')), ...all.filter((i) => !/^(?:CVE|GHSA)-/.test(i))];
        const worst = Math.max(...hits.map((h) => h[2]));
        const listed = ids.slice(0, 6).join(', ') + (ids.length > 6 ? ` and ${ids.length - 6} more` : '');
        reasons.push(`${lib.name} ${version} has ${hits.length === 1 ? 'a known vulnerability' : hits.length + ' known vulnerabilities'} (${listed}); highest severity: ${SEVERITY_NAME[worst]}.`);
        findings.push(`lib-vulnerability:${lib.name} ${version} (${ids.slice(0, 6).join(', ')})`);
        weights.push(Math.min(0.9, SEVERITY_WEIGHT[worst] + 0.05 * Math.min(3, hits.length - 1)));
      }
      for (const { cms, version } of cmsReleases(f)) {
        if (compareVersions(version.replace(/\.x$/, ''), cms.minimum) >= 0) continue;
        // A release line past its end of life gets no fixes for the core advisories published
        // since: that is a known-vulnerable site, not merely an old one.
        reasons.push(`${cms.name} ${version} is past its end of life: releases before ${cms.minimum} no longer receive security updates, and the security fixes published since are missing (current: ${cms.current}).`);
        findings.push(`cms-outdated:${cms.name} ${version}`);
        weights.push(0.65);
      }
      if (isHttp) {
        reasons.push('The page is served over unencrypted HTTP, so its scripts and forms can be altered in transit.');
        findings.push('insecure-http');
        weights.push(0.3);
      } else if (url && url.protocol === 'https:' && f.scripts.some((s) => /^http:\/\//i.test(s) && ipKind(hostOf(s)) !== 'loopback')) {
        reasons.push('The secure page loads scripts over unencrypted HTTP (mixed content).');
        findings.push('insecure-http');
        weights.push(0.3);
      }
      const score = combine(weights);
      return verdict(lightFor(score, 0.6, 0.25), score, reasons, findings);
    }

    // ==========================================================================================
    // No-code builders and stack
    // ==========================================================================================
    let markupSelector = null;
    function platformSelectors(platforms) {
      if (typeof document === 'undefined') return null;
      if (markupSelector === null) {
        const all = platforms.flatMap((p) => p.selectors || []);
        const fragment = document.createDocumentFragment();
        // The whole list is one valid selector unless one of its members is not understood here;
        // only then is each tried on its own.
        let valid = all;
        try { fragment.querySelector(all.join(', ') || '*'); } catch {
          valid = all.filter((sel) => { try { fragment.querySelector(sel); return true; } catch { return false; } });
        }
        markupSelector = valid.join(', ') || ':not(*)';
      }
      return markupSelector;
    }
    function detectNoCode(f) {
      const platforms = dataTable('platforms') || [];
      const reasons = [];
      const seen = new Set();
      const assetHosts = new Set();
      const assetPaths = [];
      for (const u of f.assets) {
        if (!u) continue;
        const abs = liteUrl(u.startsWith('//') ? 'https:' + u : u);
        if (abs) { assetHosts.add(abs.host); assetPaths.push(abs.path); } else assetPaths.push(u);
      }
      const pageHost = hostOf(f.url);
      const assetHostList = [...assetHosts];
      // One text per list, so each marker is looked for with one search (no marker holds a line break).
      const assetHostText = assetHostList.join('\n');
      const assetPathText = assetPaths.join('\n');
      // One walk of the document with every builder's markup selector tells whether any of them
      // is worth testing on its own (most pages carry none).
      const combined = platformSelectors(platforms);
      const anyMarkup = combined === null || f.matches(combined);
      const generators = f.generators.map((gen) => ({ gen, form: textForm(gen.trim()) }));
      for (const p of platforms) {
        if (seen.has(p.name)) continue;
        let evidence = null;
        for (const { gen, form } of generators) {
          if (passes(p.gate, form) && regexOf(p.generator, 'i').test(form.text)) {
            const v = /(\d+(?:\.\d+)+)/.exec(gen);
            evidence = v ? v[1] : 'generator tag';
            break;
          }
        }
        if (!evidence && p.hosts) {
          // A domain matches itself and its subdomains; a bare label ("b24site") any host naming it.
          for (const d of p.hosts) {
            const named = d.includes('.') ? hostMatches(pageHost, d) || anyUnder(assetHostList, d)
              : pageHost.includes(d) || assetHostText.includes(d);
            if (named) { evidence = d; break; }
          }
        }
        if (!evidence && p.paths) {
          const path = firstIn(assetPathText, p.paths);
          if (path) evidence = path.replace(/^\/|\/$/g, '');
        }
        if (!evidence && p.selectors && anyMarkup) {
          const sel = p.selectors.find((s) => f.matches(s));
          if (sel) evidence = 'page markup';
        }
        if (!evidence && p.globals && f.globals) {
          for (const name of p.globals) if (f.globals['global:' + name]) { evidence = 'script global'; break; }
        }
        if (evidence) { seen.add(p.name); reasons.push(`${p.name} (${evidence})`); }
      }
      return verdict('green', 0, reasons);
    }

    // ==========================================================================================
    // Surveillance
    // ==========================================================================================
    let trackerIndex = null;
    const trackerCache = new Map();
    function trackerFor(url) {
      if (!trackerIndex) {
        const byHost = new Map();
        // Address prefixes ("host/path") grouped by their host, which is compared without "www."
        // on both sides.
        const byPath = new Map();
        const owners = new Map();
        for (const t of dataTable('trackers') || []) {
          for (const h of t.hosts || []) if (!byHost.has(h)) byHost.set(h, t.name);
          for (const raw of t.paths || []) {
            const p = raw.toLowerCase().replace(/^www\./, '');
            const host = p.split('/')[0];
            if (!byPath.has(host)) byPath.set(host, []);
            byPath.get(host).push([p, t.name]);
          }
          if (t.owner) owners.set(t.name, t.owner);
        }
        trackerIndex = { byHost, byPath, owners };
      }
      const u = liteUrl(url);
      if (!u) return null;
      const bare = u.host.startsWith('www.') ? u.host.slice(4) : u.host;
      const prefixes = trackerIndex.byPath.get(bare);
      if (prefixes) {
        const hostPath = bare + u.path.toLowerCase();
        for (const [p, name] of prefixes) if (hostPath.startsWith(p)) return name;
      }
      if (trackerCache.has(u.host)) return trackerCache.get(u.host);
      let name = null;
      // The host itself, then each parent domain: "a.b.example.com", "b.example.com", ...
      for (let h = u.host; h; h = h.includes('.') ? h.slice(h.indexOf('.') + 1) : '') {
        if (trackerIndex.byHost.has(h)) { name = trackerIndex.byHost.get(h); break; }
      }
      if (trackerCache.size < 5000) trackerCache.set(u.host, name);
      return name;
    }
    // A company's static content network is part of its own sites (yastatic.net on a Yandex page).
    function ownSite(name, pageHost) {
      const owner = trackerIndex && trackerIndex.owners.get(name);
      return !!owner && onAnyOf(pageHost, owner);
    }
    function detectSurveillance(f) {
      const counts = new Map();
      const seen = new Set();
      const pageHost = hostOf(f.url);
      for (const url of f.requests) {
        const hash = url.indexOf('#');
        const key = hash < 0 ? url : url.slice(0, hash);
        if (seen.has(key)) continue;
        seen.add(key);
        const name = trackerFor(key);
        if (name && !ownSite(name, pageHost)) counts.set(name, (counts.get(name) || 0) + 1);
      }
      // Tags set up by inline snippets, and the pixels of <noscript> blocks (which a page with
      // scripts never parses), count once each when no request of theirs was seen.
      const code = [...f.inlineCode, ...f.noscripts].join('\n').slice(0, 300000);
      if (code) {
        const TAG_URL = /(?:https?:)?(?:\\?\/){2}([a-z0-9][a-z0-9.-]*\.[a-z]{2,})((?:\\?\/)[^"'\s<>)]*)?/gi;
        const named = new Set();
        for (let m = TAG_URL.exec(code), n = 0; m && n < 400; m = TAG_URL.exec(code), n++) {
          const name = trackerFor(`https://${m[1].toLowerCase()}${(m[2] || '/').replace(/\\\//g, '/')}`);
          if (name && !counts.has(name) && !ownSite(name, pageHost)) named.add(name);
        }
        for (const name of named) counts.set(name, 1);
      }
      const groups = [...counts.entries()].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
      const reasons = groups.map(([name, n]) => `${name} (${n})`);
      // The browser scores the reasons itself; this estimate only fills "status" and "score".
      const total = groups.reduce((n, g) => n + g[1], 0);
      const quiet = groups.filter(([n]) => /yastatic/i.test(n)).length;
      const x = groups.length ? 0.12 + 0.12 * (groups.length - quiet) + 0.04 * quiet + 0.01 * Math.min(total, 20) : 0;
      const score = Math.min(0.95, x);
      return verdict(groups.length ? lightFor(x, 0.65, 0.28) : 'green', score, reasons, frameState.consentDenied ? ['cookie-refusal-seen'] : []);
    }

    // The sources of the rules' expressions, for the data generator that works out their gates.
    const ruleSources = () =>
      [...new Set([...URGENCY_RULES, ...Object.values(SCAM_RULES).flat(), ...US_VS_THEM, ...MANIPULATIVE, ...NARRATIVE,
        { re: PRIVATE_LISTING }, { re: GENUINE_ESCROW }].map((r) => r.re.source))];

    function verdict(status, score, reasons, findings = []) {
      const s = round2(clamp01(score || 0));
      return { status, score: s, percent: Math.round(s * 100), reasons, findings };
    }

    const DETECTORS = {
      phishing: detectPhishing,
      scam: detectScam,
      psyops: detectPsyops,
      cyberrisks: detectCyber,
      nocode: detectNoCode,
      surveillance: detectSurveillance,
    };

    // ==========================================================================================
    // Page facts (DOM), gathered once for a burst of module calls
    // ==========================================================================================
    const SKIP_TEXT = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'SVG', 'CANVAS', 'IFRAME', 'OBJECT', 'HEAD', 'TITLE']);
    // The phrase rules read at most the first 50,000 characters; a little more covers the title.
    const TEXT_LIMIT = 60000;
    const INLINE = new Set(['A', 'B', 'I', 'EM', 'STRONG', 'SPAN', 'SMALL', 'U', 'S', 'MARK', 'CODE', 'ABBR', 'SUB', 'SUP', 'LABEL',
      'FONT', 'Q', 'TIME', 'BDI', 'CITE', 'DFN', 'KBD', 'VAR', 'DEL', 'INS']);
    // Facts stay valid until the document changes: an observer marks them stale on any change of
    // the tree, its text or the attributes the facts read. A scan calls the modules one after
    // another, so they share one gathering; a page that changes later is read afresh. Facts that
    // do not live in the tree (resource timings, page globals) are renewed after a few seconds.
    const FACT_ATTRIBUTES = ['type', 'name', 'id', 'class', 'placeholder', 'autocomplete', 'inputmode', 'action', 'href', 'src', 'alt',
      'content', 'value', 'aria-label', 'role', 'rel', 'property', 'itemtype', 'aria-modal', 'open'];
    const FACTS_MAX_AGE = 4000;
    let factsCache = null, factsObserver = null, factsStale = true;
    function watchDocument(doc) {
      if (factsObserver && factsObserver.doc === doc) return true;
      try {
        if (factsObserver) factsObserver.disconnect();
        const observer = new MutationObserver(() => { factsStale = true; });
        observer.observe(doc, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: FACT_ATTRIBUTES });
        factsObserver = { doc, observer };
        return true;
      } catch {
        factsObserver = null;
        return false;
      }
    }
    // Changes not yet delivered to the observer's callback still count.
    function factsChanged() {
      if (factsObserver && factsObserver.observer.takeRecords().length) factsStale = true;
      return factsStale;
    }
    // Our own short-lived changes to the page (the globals probe) must not make the facts stale.
    function withoutStaling(change) {
      factsChanged();
      try { return change(); } finally { if (factsObserver) factsObserver.observer.takeRecords(); }
    }

    function pageText(root) {
      if (!root) return '';
      const parts = [];
      let length = 0;
      // A text-only walk without a filter callback: calling into script for every element costs
      // several times more on long pages.
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      // DOM reads from this world are comparatively costly, so each parent is looked at once.
      let parent = null, skip = false, inline = false, lastInline = true, started = false;
      for (let n = walker.nextNode(); n && length < TEXT_LIMIT; n = walker.nextNode()) {
        const p = n.parentNode;
        let changed = false;
        if (p !== parent) {
          parent = p;
          const name = p ? p.nodeName : '';
          skip = !p || SKIP_TEXT.has(name);
          lastInline = inline;
          inline = INLINE.has(name);
          changed = true;
        }
        if (skip) continue;
        const t = n.nodeValue;
        if (!/\S/.test(t)) continue;
        // Text of different blocks is kept on different lines, so that phrase rules never read
        // across a heading and the paragraph under it.
        if (started) parts.push(changed && !inline && !lastInline ? '\n' : ' ');
        started = true;
        // Line breaks of the page's source are not the page's own: only blocks start new lines.
        parts.push(t.includes('\n') ? t.replace(/\s+/g, ' ') : t);
        length += t.length;
      }
      return parts.join('').replace(/[ \t\u00a0]{2,}|[\t\u00a0]/g, ' ').slice(0, TEXT_LIMIT);
    }
    const textOf = (el, max = 300) => (el ? (el.textContent || '').replace(/\s+/g, ' ').trim().slice(0, max) : '');
    // Whether an element's text (its textContent) is longer than `limit`, without building the text
    // of a large block.
    function textLongerThan(el, limit) {
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      let length = 0;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) if ((length += n.nodeValue.length) > limit) return true;
      return false;
    }

    const CARD_NAME = /card.?num|cc.?num|cardnumber|ccnum|pan\b|номер.?карт|credit.?card|debit.?card/i;
    const CVV_NAME = /cvv|cvc|csc|security.?code|cvn|код.?безопасност/i;
    const PHRASE_NAME = /phrase|mnemonic|seed|recovery|secret|private.?key|word.?\d|фраз|ключ/i;

    function describeInputs(root) {
      const inputs = root.querySelectorAll('input, textarea, select');
      const info = { password: false, card: false, textInputs: 0, textareas: 0, phrase: 0, fields: [] };
      for (const el of inputs) {
        const type = (el.getAttribute('type') || 'text').toLowerCase();
        if (['hidden', 'submit', 'button', 'image', 'reset', 'checkbox', 'radio', 'file'].includes(type)) continue;
        const auto = (el.getAttribute('autocomplete') || '').toLowerCase();
        const name = [el.name, el.id, el.getAttribute('placeholder'), el.getAttribute('aria-label'), auto, el.getAttribute('inputmode') === 'numeric' ? '' : ''].join(' ');
        if (type === 'password' || /current-password|new-password/.test(auto)) info.password = true;
        if (/cc-number|cc-csc/.test(auto) || CARD_NAME.test(name) || CVV_NAME.test(name)) info.card = true;
        if (info.fields.length < 20 && (el.name || el.id)) info.fields.push(String(el.name || el.id).toLowerCase());
        if (el.tagName === 'TEXTAREA') info.textareas++;
        else info.textInputs++;
        if (PHRASE_NAME.test(name)) info.phrase++;
      }
      return info;
    }

    // Each fact is computed the first time a detector reads it, so a module pays only for what it
    // looks at; the object is reused by the other modules of the same scan.
    function lazy(target, name, compute) {
      Object.defineProperty(target, name, {
        configurable: true, enumerable: true,
        get() { const value = compute(); Object.defineProperty(target, name, { value, enumerable: true }); return value; },
      });
    }

    function gatherFacts() {
      const doc = document;
      const url = location.href;
      const now = Date.now();
      if (factsCache && factsCache.doc === doc && factsCache.url === url && now - factsCache.at < FACTS_MAX_AGE && !factsChanged()) {
        return factsCache.facts;
      }
      // Without an observer nothing tells a change apart, so every call gathers afresh.
      const watched = watchDocument(doc);
      if (watched) factsObserver.observer.takeRecords();
      factsStale = !watched;

      const f = { url, title: (doc.title || '').trim(), matches: (sel) => { try { return !!doc.querySelector(sel); } catch { return false; } } };
      lazy(f, 'headings', () => {
        // Only the first forty are read: the rest are never wrapped for this world.
        const all = doc.querySelectorAll('h1, h2, h3');
        const out = [];
        for (let i = 0; i < all.length && i < 40; i++) out.push(textOf(all[i], 200));
        return out.filter(Boolean);
      });
      lazy(f, 'text', () => pageText(doc.body || doc.documentElement));
      lazy(f, 'forms', () => {
        const forms = [];
        for (const form of doc.forms) {
          const info = describeInputs(form);
          if (!info.textInputs && !info.textareas && !info.password) continue;
          const actionRaw = form.getAttribute('action') || '';
          forms.push({ action: actionRaw ? form.action : '', actionRaw, ...info, context: formContext(form), evidence: formEvidence(form) });
          if (forms.length > 40) break;
        }
        // Inputs outside any form (script-driven sign-in boxes).
        const loose = [...doc.querySelectorAll('input[type=password], input[autocomplete*=cc-], input[name*=card i], input[name*=cvv i]')].filter((el) => !el.form);
        if (loose.length) {
          const box = loose[0].closest('div, section, main, body') || doc.body;
          forms.push({ action: '', actionRaw: '', ...describeInputs(box), context: formContext(box), evidence: formEvidence(box) });
        }
        return forms;
      });
      lazy(f, 'recoveryInputs', () => {
        const all = describeInputs(doc);
        return (all.textareas >= 1 && all.phrase >= 1) || all.phrase >= 12 || (all.textInputs >= 12 && RECOVERY_RE.test(f.text.slice(0, 5000)));
      });
      lazy(f, 'links', () => {
        const links = [];
        // Indexed loops over the document's lists: their iterators cost more than the reads.
        const all = doc.links;
        for (let i = 0, n = all.length; i < n && links.length < 1500; i++) {
          const a = all[i];
          // Raw text: the detectors trim the few labels they look at.
          links.push({ href: a.href || '', text: (a.textContent || '').slice(0, 200) });
        }
        return links;
      });
      // Logos, the page's icon and pictures served by another site, for the brand the page shows.
      lazy(f, 'marks', () => {
        const marks = [];
        const pageSite = registrableOf(location.hostname);
        for (const link of doc.querySelectorAll('link[rel~=icon i], link[rel=apple-touch-icon i], link[rel=mask-icon i]')) {
          if (marks.length >= 4) break;
          const href = link.href || '';
          marks.push({ kind: 'icon', text: fileNameOf(href), host: hostOf(href) });
        }
        // Logos sit near the top of a page: the first images are enough.
        const images = doc.images;
        for (let i = 0; i < images.length && i < 60 && marks.length < 40; i++) {
          const img = images[i];
          if (foreignMark(img, pageSite)) continue;
          const src = img.currentSrc || img.src || '';
          const host = hostOf(src);
          const file = fileNameOf(img.getAttribute('src') || '');
          const meta = `${img.alt || ''} ${img.id || ''} ${typeof img.className === 'string' ? img.className : ''} ${file}`;
          const offSite = host && registrableOf(host) !== pageSite;
          if (/logo|brand|лого/i.test(meta) || img.closest('header, [class*=logo i], [id*=logo i], [class*=brand i]')) {
            marks.push({ kind: 'logo', text: meta.replace(/[-_.]/g, ' '), host: offSite ? host : '' });
          } else if (offSite) {
            marks.push({ kind: 'image', text: '', host });
          }
        }
        const named = doc.querySelectorAll('[class*=logo i]:not(img), [id*=logo i]:not(img)');
        for (let i = 0; i < named.length && i < 20 && marks.length < 50; i++) {
          const el = named[i];
          if (foreignMark(el, pageSite)) continue;
          const text = `${el.getAttribute('aria-label') || ''} ${textOf(el, 60)}`.trim();
          if (text) marks.push({ kind: 'logo', text, host: '' });
        }
        return marks;
      });
      lazy(f, 'siteName', () => {
        const m = doc.querySelector('meta[property="og:site_name"], meta[name=application-name i]');
        return m ? (m.getAttribute('content') || '').slice(0, 100) : '';
      });
      let tags = null;
      const scriptTags = () => {
        if (tags) return tags;
        const scripts = [], inline = [];
        const all = doc.scripts;
        for (let i = 0; i < all.length; i++) {
          const s = all[i];
          const src = s.getAttribute('src');
          if (src) scripts.push(s.src || src);
          else if (inline.length < 60) inline.push({ type: (s.getAttribute('type') || '').toLowerCase(), text: (s.textContent || '').slice(0, 6000) });
        }
        tags = { scripts, inline };
        return tags;
      };
      lazy(f, 'inlineScriptTags', () => scriptTags().inline);
      lazy(f, 'inlineScripts', () => f.inlineScriptTags.map((s) => s.text));
      lazy(f, 'inlineCode', () => f.inlineScriptTags.filter((s) => /^(?:|module|(?:text|application)\/(?:x-)?(?:java|ecma)script)$/.test(s.type)).map((s) => s.text));
      lazy(f, 'resources', () => resourceUrls());
      lazy(f, 'scripts', () => {
        const scripts = scriptTags().scripts;
        const known = new Set(scripts);
        for (const r of f.resources) if (r.type === 'script' && !known.has(r.name)) scripts.push(r.name);
        return scripts;
      });
      lazy(f, 'assets', () => {
        const assets = [...f.scripts];
        const tagged = doc.querySelectorAll('link[href], img[src], iframe[src], source[src]');
        for (let i = 0; i < tagged.length && assets.length <= 4000; i++) {
          const el = tagged[i];
          assets.push(el.getAttribute('href') || el.getAttribute('src'));
        }
        for (const r of f.resources) if (assets.length < 6000) assets.push(r.name);
        return assets;
      });
      lazy(f, 'requests', () => {
        const requests = f.resources.map((r) => r.name);
        const tagged = doc.querySelectorAll('script[src], img[src], iframe[src], link[rel=preload][href], link[rel=prefetch][href]');
        for (let i = 0; i < tagged.length && requests.length <= 6000; i++) {
          const el = tagged[i];
          const raw = el.getAttribute('src') || el.getAttribute('href') || '';
          // Only absolute addresses can reach a tracker; relative ones are the site's own.
          if (/^(?:https?:)?\/\//i.test(raw)) requests.push(el.src || el.href);
        }
        requests.push(...frameState.pixels);
        return requests;
      });
      lazy(f, 'noscripts', () => [...doc.querySelectorAll('noscript')].slice(0, 40).map((n) => (n.textContent || '').slice(0, 4000)));
      lazy(f, 'generators', () => [...doc.querySelectorAll('meta[name=generator i]')].map((m) => m.getAttribute('content') || '').filter(Boolean));
      lazy(f, 'newsLike', () => {
        const ogType = (doc.querySelector('meta[property="og:type"]') || {}).content || '';
        return /article|news/i.test(ogType) || !!doc.querySelector('article, [itemtype*="NewsArticle"], meta[property="article:published_time"]') ||
          /"@type"\s*:\s*"(?:News)?Article"/.test(f.inlineScripts.join(' ').slice(0, 50000));
      });
      lazy(f, 'globals', () => pageGlobals());
      factsCache = { doc, url, at: now, facts: f };
      return f;
    }

    // A logo inside a button, or inside a link to another site, is a "continue with ..." or partner
    // badge, not the brand the page presents.
    function foreignMark(el, pageSite) {
      if (el.closest('button, [role=button]')) return true;
      const a = el.closest('a[href]');
      return !!a && /^https?:/i.test(a.href) && registrableOf(hostOf(a.href)) !== pageSite;
    }

    // What the sign-in box itself shows: the headings, logos and labels of the smallest block
    // around the form (not the page around it), without links to other sites.
    function formEvidence(form) {
      // The box ends at the first block that carries a heading of its own.
      const HEADING = 'h1, h2, h3, h4, legend, [role=heading]';
      let box = form;
      for (let up = form.parentElement, i = 0; up && i < 4 && up !== document.body && !box.querySelector(HEADING); up = up.parentElement, i++) {
        if (textLongerThan(up, 1500)) break;
        box = up;
      }
      const pageSite = registrableOf(location.hostname);
      const bits = [];
      for (const el of box.querySelectorAll('h1, h2, h3, h4, legend, label, button, [role=heading], [class*=title i], [class*=logo i], [class*=header i], img, input')) {
        if (bits.length > 40) break;
        if (foreignMark(el, pageSite) && el.tagName !== 'BUTTON') continue;
        if (el.tagName === 'IMG') bits.push(`${el.alt || ''} ${fileNameOf(el.getAttribute('src') || '').replace(/[-_.]/g, ' ')}`);
        else if (el.tagName === 'INPUT') bits.push(el.getAttribute('placeholder') || '', el.getAttribute('aria-label') || '', /^(?:submit|button)$/i.test(el.type) ? el.value : '');
        else if (el.tagName === 'BUTTON' || !el.querySelector('h1, h2, h3, h4, input, form, p, div')) bits.push(textOf(el, 120));
      }
      return bits.filter(Boolean).join('\n').slice(0, 1500);
    }

    function formContext(root) {
      const bits = [textOf(root, 600)];
      for (const el of root.querySelectorAll('input, button, label')) {
        bits.push(el.getAttribute('placeholder') || '', el.getAttribute('aria-label') || '', el.getAttribute('value') && el.type !== 'hidden' ? el.getAttribute('value') : '');
        if (bits.length > 60) break;
      }
      let up = root.parentElement;
      for (let i = 0; up && i < 3; i++, up = up.parentElement) {
        const h = up.querySelector('h1, h2, h3, legend, [class*=title i]');
        if (h) { bits.push(textOf(h, 200)); break; }
      }
      return bits.join(' ').slice(0, 1500);
    }

    function resourceUrls() {
      const out = [];
      const seen = new Set();
      const push = (name, type) => { if (name && !seen.has(name)) { seen.add(name); out.push({ name, type }); } };
      for (const e of frameState.resources) push(e.name, e.type);
      try { for (const e of performance.getEntriesByType('resource')) push(e.name, e.initiatorType); } catch {}
      return out;
    }

    // Library versions and builder globals live in the page's own world: page-capture.js answers
    // a synchronous probe event with what it finds under the property paths asked for.
    const GLOBAL_PROBES = {
      jquery: ['jQuery.fn.jquery', '$.fn.jquery'], 'jquery-ui': ['jQuery.ui.version'], 'jquery-migrate': ['jQuery.migrateVersion'],
      angularjs: ['angular.version.full'], vue: ['Vue.version'], react: ['React.version'], lodash: ['_.VERSION'],
      'moment.js': ['moment.version'], handlebars: ['Handlebars.VERSION'], bootstrap: ['bootstrap.Tooltip.VERSION', 'jQuery.fn.tooltip.Constructor.VERSION'],
      DOMPurify: ['DOMPurify.version'], 'backbone.js': ['Backbone.VERSION'], ember: ['Ember.VERSION'], prototypejs: ['Prototype.Version'],
      knockout: ['ko.version'], YUI: ['YUI.version'], ckeditor: ['CKEDITOR.version'], 'mustache.js': ['Mustache.version'],
      'chart.js': ['Chart.version'], highcharts: ['Highcharts.version'], axios: ['axios.VERSION'], 'pdf.js': ['pdfjsLib.version'],
      'global:_lodash': ['_.runInContext.name'],
    };
    function pageGlobals() {
      const probe = {};
      for (const [k, paths] of Object.entries(GLOBAL_PROBES)) probe[k] = paths;
      for (const p of dataTable('platforms') || []) for (const g of p.globals || []) probe['global:' + g] = [g];
      let answer = {};
      const el = document.createElement('meta');
      withoutStaling(() => {
        try {
          el.setAttribute('data-q', JSON.stringify(probe));
          (document.documentElement || document).appendChild(el);
          el.dispatchEvent(new Event('__morvela_probe', { bubbles: true }));
          const r = el.getAttribute('data-r');
          if (r) answer = JSON.parse(r);
        } catch { answer = {}; } finally { el.remove(); }
      });
      // underscore shares "_.VERSION" with lodash; the page part tells them apart.
      if (answer.lodash && !answer['global:_lodash']) { answer['underscore.js'] = answer.lodash; delete answer.lodash; }
      const out = {};
      for (const [k, v] of Object.entries(answer)) if (typeof v === 'string' && v.length < 40) out[k] = v;
      return out;
    }

    // ---- cookie refusal ----
    const REFUSE_TEXT = /^(?:(?:reject|decline|deny|refuse|disagree|disallow|opt[\s-]?out)(?:\s+(?:all|optional|non-?essential|additional|unnecessary|marketing|analytics|tracking))?(?:\s+(?:cookies|cookie|and close|& close))?|(?:only|use|allow|accept)\s+(?:strictly\s+)?(?:necessary|essential|required|functional)(?:\s+cookies)?(?:\s+only)?|(?:necessary|essential|required)\s+(?:cookies\s+)?only|continue\s+without\s+(?:accepting|agreeing|consent)|do\s+not\s+(?:accept|agree|consent)|i\s+(?:do\s+not|don't)\s+(?:accept|agree)|no,?\s+thanks?|нет,?\s+спасибо|отклонить(?:\s+(?:все|всё|cookie|куки|файлы cookie))*|отказаться(?:\s+от\s+(?:всех|всего|cookie|куки|файлов cookie))*|запретить(?:\s+(?:все|всё))?|не\s+(?:принимать|соглашаться|согласен|согласна|разрешать)|(?:только|разрешить только|принять только|использовать только)\s+(?:необходимые|обязательные|технические|функциональные)(?:\s+(?:cookie|куки|файлы cookie|файлы))?|продолжить\s+без\s+(?:согласия|принятия)|(?:alle\s+)?ablehnen|(?:tout\s+)?refuser(?:\s+tout)?|rechazar(?:\s+todo)?|rifiuta(?:\s+tutto)?)$/i;
    // Containers of the consent platforms themselves (their own ids and class names).
    const CMP_CONTAINER = /onetrust|optanon|cybot|cookiebot|didomi|usercentrics|truste|qc-cmp|cky-|cookieyes|cmplz|complianz|klaro|osano|iubenda|termly|cookiefirst|borlabs|axeptio|tarteaucitron|cookie-?law-?info|moove[-_]gdpr|sp_message|cmpbox|consentmanager|fides-|ketch-|cookie-?script|cc-window|cc_banner|ch2-|cookie-?consent|cookie-?banner|cookie-?notice|consent-?banner/i;
    // Anything that may hold a consent banner; narrowed by the banner's own text below.
    const CONSENT_CONTAINER = /cookie|consent|gdpr|cmp|privacy|onetrust|cookiebot|didomi|usercentrics|truste|qc-cmp|cky-|cmplz|klaro|osano|iubenda|termly|куки|согласи/i;
    // A banner shows itself as a dialog, a fixed bar or a pop-up.
    const BANNER_NAME = /banner|pop-?up|modal|notice|notification|overlay|consent|cookie|gdpr|dialog|toast|snackbar|bar\b|alert|drawer/i;
    // What a consent banner is about: cookies, or consent to tracking, advertising or analytics.
    // Links to a cookie policy (newsletter and sign-up boxes have them) say nothing by themselves.
    const COOKIE_POLICY_LINK = /(?:cookies?|privacy(?:\s+and|\s*&)?\s+cookies?)\s+(?:policy|notice|statement)|политик\S*(?:\s+\S+){0,3}\s+(?:cookie|куки)\S*|(?:cookie|куки)-?политик\S*/gi;
    const COOKIE_WORD = /cookie|куки|кукис/i;
    const CONSENT_WORD = /consent|согласи/i;
    const TRACKING_WORD = /track|advertis|personali[sz]|partners|analytic|отслежив|реклам|персонализ|партн[её]р|аналитик/i;
    function aboutConsent(text) {
      const t = text.replace(COOKIE_POLICY_LINK, ' ');
      return COOKIE_WORD.test(t) || (CONSENT_WORD.test(t) && TRACKING_WORD.test(t));
    }
    function bannerLike(n) {
      const role = n.getAttribute('role') || '';
      if (n.tagName === 'DIALOG' || /dialog/.test(role) || n.getAttribute('aria-modal') === 'true') return true;
      if (BANNER_NAME.test(`${n.id || ''} ${typeof n.className === 'string' ? n.className : ''}`)) return true;
      try { return /fixed|sticky/.test(getComputedStyle(n).position); } catch { return false; }
    }
    // The consent platforms' refusal steps (autoconsent rules and our additions) also open and save
    // settings; only the buttons whose selectors name a refusal count.
    const REFUSAL_SELECTOR = /reject|declin|deny|denied|refus|disagree|opt-?out|necessary|essential|ablehn|отклон|without/i;
    let refusalSelector;
    function refusalSelectorText() {
      if (refusalSelector !== undefined) return refusalSelector;
      const list = dataTable('consent') || [];
      const valid = [];
      for (const s of list) {
        if (!REFUSAL_SELECTOR.test(s)) continue;
        try { document.createDocumentFragment().querySelector(s); valid.push(s); } catch {}
      }
      refusalSelector = valid.join(', ') || null;
      return refusalSelector;
    }
    // The control sits in a banner about cookies or consent for tracking: a dialog, bar or pop-up
    // (not the page itself, nor a form asking for an address) whose text is about that consent.
    function consentBanner(control) {
      let n = control.parentElement;
      for (let i = 0; n && n.nodeType === 1 && i < 10; n = n.parentElement, i++) {
        if (/^(?:BODY|HTML|MAIN|ARTICLE)$/.test(n.tagName)) return false;
        const text = n.textContent || '';
        if (text.length > 4000) return false;
        if (n.querySelector('input[type=email], input[type=text], input[type=password], input:not([type]), textarea')) return false;
        if (bannerLike(n) && aboutConsent(text.replace(/\s+/g, ' '))) return true;
      }
      return false;
    }
    function insideConsentUi(el) {
      for (let n = el, i = 0; n && n.nodeType === 1 && i < 12; n = n.parentElement, i++) {
        const marker = `${n.id || ''} ${typeof n.className === 'string' ? n.className : ''} ${n.getAttribute('aria-label') || ''} ${n.getAttribute('role') === 'dialog' ? textOf(n, 400) : ''}`;
        if (CONSENT_CONTAINER.test(marker)) return true;
      }
      return false;
    }
    function insideCmp(el) {
      for (let n = el, i = 0; n && n.nodeType === 1 && i < 12; n = n.parentElement, i++) {
        if (CMP_CONTAINER.test(`${n.id || ''} ${typeof n.className === 'string' ? n.className : ''}`)) return true;
      }
      return false;
    }
    // A refusal is a control that refuses consent in a real consent interface: a known consent
    // platform's refusal button, or a refusing control in a platform's container or in a banner
    // about cookies. A newsletter's "No thanks" or a settings page's "Decline" is no refusal.
    function isRefusalControl(el) {
      const control = el.closest('button, a, input[type=button], input[type=submit], [role=button], [role=link], [tabindex]');
      if (!control) return false;
      const label = (control.getAttribute('aria-label') || control.value || textOf(control, 80)).replace(/[.!×✕→›»]+$/, '').trim();
      const refuses = !!label && label.length <= 80 && REFUSE_TEXT.test(label);
      const sel = refusalSelectorText();
      let known = false;
      try { known = !!(sel && control.closest(sel)); } catch {}
      if (known) return refuses || insideCmp(control) || consentBanner(control);
      return refuses && (insideCmp(control) || consentBanner(control));
    }
    // Choices saved through a platform's own dialog: the consent cookies of common platforms.
    function checkConsentCookies() {
      let c = '';
      try { c = decodeURIComponent(document.cookie || ''); } catch { return; }
      const ot = /OptanonConsent=[^;]*groups=([^;&]*)/.exec(c);
      if (ot) {
        const groups = ot[1].split(',').map((g) => g.split(':'));
        const optional = groups.filter(([id]) => id && id !== 'C0001');
        if (optional.length && optional.every(([, v]) => v === '0')) return consentRefused();
      }
      const cb = /CookieConsent=([^;]*)/.exec(c);
      if (cb && /statistics:false/.test(cb[1]) && /marketing:false/.test(cb[1])) return consentRefused();
      if (/cmplz_marketing=deny/.test(c) && /cmplz_statistics=deny/.test(c)) return consentRefused();
      const cy = /cookieyes-consent=([^;]*)/.exec(c);
      if (cy && /analytics:no/.test(cy[1]) && /advertisement:no/.test(cy[1])) return consentRefused();
    }
    function analyzeModule(key) {
      try {
        const name = String(key || '').toLowerCase();
        const detector = DETECTORS[name];
        if (!detector) return JSON.stringify({ error: `unknown module: ${name}` });
        if (!window.__morvelaVeritaglassData) return JSON.stringify({ error: 'analysis data unavailable' });
        const result = detector(gatherFacts());
        return JSON.stringify(result);
      } catch (e) {
        return JSON.stringify({ error: String((e && e.message) || e).slice(0, 300) });
      }
    }

    const internals = {
      splitHost, registrableOf, ipKind, punycodeDecode, unicodeLabel, skeleton, mayFoldTo, scriptsOf, editDistance, compareVersions,
      inRange, matchRules, phishingUrlSignals, brandUrlSignals, brandMentions, shoutingTitle, punctuationHype, detectors: DETECTORS,
      detectLibraries, trackerFor, knownTracker, REFUSE_TEXT, combine, isRefusalControl, ruleSources, brandPattern, librariesOf,
      gatePasses: (gate, text) => passes(gate, textForm(text)),
      // Benchmarks time the gathering of page facts too, not only the first call of a burst.
      forgetPageFacts: () => { factsCache = null; },
      pageFacts: () => gatherFacts(),
    };
    return { analyzeModule, internals: Object.freeze(internals), isRefusalControl, insideConsentUi, checkConsentCookies };
  }

  Object.defineProperty(window, 'KestrowaneVeritaglass', {
    value: Object.freeze({
      analyzeModule: (key) => {
        try { return engine().analyzeModule(key); } catch (e) { return JSON.stringify({ error: String((e && e.message) || e).slice(0, 300) }); }
      },
      get internals() { return engine().internals; },
    }),
    configurable: false, enumerable: false, writable: false,
  });

  if (typeof document !== 'undefined' && document && typeof document.addEventListener === 'function') {
    try { install(); } catch {}
  }
})();
