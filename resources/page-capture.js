// Morvela page-world capture (every frame, document start, before the page's own scripts).
// Reports requests to known trackers made through fetch, XMLHttpRequest and sendBeacon, and
// answers the isolated world's probe for library versions. Defines no globals.
(() => {
  'use strict';
  const mark = Symbol.for('morvela.page-capture');
  if (window[mark]) return;
  Object.defineProperty(window, mark, { value: true });

  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestrowane;
  const send = handler ? handler.postMessage.bind(handler) : null;
  const TRACKER = /(?:^|\.)(?:google-analytics\.com|googletagmanager\.com|analytics\.google\.com|doubleclick\.net|googlesyndication\.com|googleadservices\.com|mc\.yandex\.(?:ru|com|by|kz)|mc\.webvisor\.(?:org|com)|clarity\.ms|hotjar\.(?:com|io)|analytics\.tiktok\.com|amplitude\.com|mixpanel\.com|segment\.io|criteo\.(?:com|net)|taboola\.com|outbrain\.com|connect\.facebook\.net)$/;
  const absolute = (url) => { try { return new URL(String(url), location.href); } catch { return null; } };
  const isTracker = (u) => !!u && /^https?:$/.test(u.protocol) &&
    (TRACKER.test(u.hostname) || (/^(?:www\.)?facebook\.com$/.test(u.hostname) && u.pathname.startsWith('/tr')));
  const bodyText = (b) => (typeof b === 'string' ? b : b instanceof URLSearchParams ? b.toString() : '');
  const report = (url, method, body) => {
    try {
      const u = absolute(url);
      if (!send || !isTracker(u)) return;
      send({ type: 'KESTROWANE_TELEMETRY_TRANSMITTED', url: u.href, method: String(method || 'GET').toUpperCase(), body: bodyText(body) });
    } catch {}
  };

  const nativeFetch = window.fetch;
  if (typeof nativeFetch === 'function') {
    window.fetch = function fetch(input, init) {
      try {
        const req = input instanceof Request ? input : null;
        report(req ? req.url : input, (init && init.method) || (req && req.method), init && init.body);
      } catch {}
      return nativeFetch.apply(this, arguments);
    };
  }
  const xhr = window.XMLHttpRequest && XMLHttpRequest.prototype;
  if (xhr) {
    const requests = new WeakMap();
    const nativeOpen = xhr.open, nativeSend = xhr.send;
    xhr.open = function open(method, url) { requests.set(this, [method, url]); return nativeOpen.apply(this, arguments); };
    xhr.send = function send(body) {
      const r = requests.get(this);
      if (r) report(r[1], r[0], body);
      return nativeSend.apply(this, arguments);
    };
  }
  const beacon = window.Navigator && Navigator.prototype.sendBeacon;
  if (typeof beacon === 'function') {
    Navigator.prototype.sendBeacon = function sendBeacon(url, data) { report(url, 'POST', data); return beacon.apply(this, arguments); };
  }

  // Version probe: the isolated world asks for property paths (data-q) on a transient element
  // and reads the answer (data-r) synchronously.
  document.addEventListener('__morvela_probe', (event) => {
    const el = event.target;
    try {
      const query = JSON.parse(el.getAttribute('data-q') || '{}');
      const answer = {};
      for (const [key, paths] of Object.entries(query)) {
        for (const path of paths) {
          let v = window;
          try { for (const part of String(path).split('.')) v = v == null ? undefined : v[part]; } catch { v = undefined; }
          if (typeof v === 'string' || typeof v === 'number') { answer[key] = String(v).slice(0, 40); break; }
          if (v != null) { answer[key] = '1'; break; }
        }
      }
      el.setAttribute('data-r', JSON.stringify(answer));
    } catch {}
  }, true);
})();
