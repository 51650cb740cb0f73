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
