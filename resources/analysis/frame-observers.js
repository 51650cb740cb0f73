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
