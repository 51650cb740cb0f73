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
