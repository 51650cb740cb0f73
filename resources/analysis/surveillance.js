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
