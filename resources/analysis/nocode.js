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
