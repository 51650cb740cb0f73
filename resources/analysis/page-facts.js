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
