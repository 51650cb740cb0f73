// Morvela page copy and progress overlay (isolated world "morvela", every frame, document start).
//
// window.VeritaglassPageCopy returns the text it was asked for; the browser itself puts it on
// the clipboard, so nothing here asks the page for clipboard access. window.VeritaglassOverlay
// draws the AI flow's progress card inside a closed shadow root the page cannot reach.
(() => {
  'use strict';
  if (window.VeritaglassPageCopy) return;

  const isTop = (() => { try { return window.top === window; } catch { return false; } })();
  const TEXT_LIMIT = 2000000;

  // The reply of every call: a plain object the browser's scripts read field by field, whose
  // text form is the JSON of those fields.
  function reply(fields) {
    const out = { status: 'ok', ...fields };
    Object.defineProperty(out, 'toString', { value() { return JSON.stringify(this); }, enumerable: false });
    return out;
  }
  const failure = (e) => JSON.stringify({ error: String((e && e.message) || e).slice(0, 300) });

  function fieldSelection(doc) {
    const el = doc.activeElement;
    if (!el || !(el.tagName === 'TEXTAREA' || el.tagName === 'INPUT')) return null;
    try {
      const { selectionStart: s, selectionEnd: e } = el;
      if (typeof s === 'number' && typeof e === 'number' && e > s) return String(el.value).slice(s, e);
    } catch {}
    return null;
  }

  // The selected text of the top frame (or of the focused text field).
  function copySelection(pageUrl) {
    try {
      const inField = fieldSelection(document);
      const sel = document.getSelection ? document.getSelection() : null;
      const text = (inField !== null ? inField : sel && !sel.isCollapsed ? String(sel) : '').slice(0, TEXT_LIMIT);
      return reply({ text, copiedByPage: false, hasSelection: text.trim().length > 0, url: String(pageUrl || location.href) });
    } catch (e) {
      return reply({ text: '', copiedByPage: false, hasSelection: false, error: String(e) });
    }
  }

  // Selects the whole page so the user sees what is taken, reads it as rendered text, and puts
  // the user's own selection back after `restoreAfterMs`.
  function selectAndCopy(pageUrl, options) {
    const opts = options || {};
    try {
      const body = document.body || document.documentElement;
      const sel = document.getSelection();
      const saved = [];
      for (let i = 0; sel && i < sel.rangeCount; i++) saved.push(sel.getRangeAt(i).cloneRange());
      let text = '';
      if (sel && body) {
        sel.removeAllRanges();
        const range = document.createRange();
        range.selectNodeContents(body);
        sel.addRange(range);
        text = String(sel);
      }
      if (!text.trim() && body) text = body.innerText || body.textContent || '';
      const restore = () => {
        try {
          sel.removeAllRanges();
          for (const r of saved) sel.addRange(r);
        } catch {}
      };
      const delay = Number(opts.restoreAfterMs);
      if (sel) setTimeout(restore, Number.isFinite(delay) && delay >= 0 ? Math.min(delay, 10000) : 1200);
      return reply({ text: text.slice(0, TEXT_LIMIT), copiedByPage: false, hasSelection: true, url: String(pageUrl || location.href) });
    } catch (e) {
      return reply({ text: '', copiedByPage: false, hasSelection: false, error: String(e) });
    }
  }

  // ---- progress overlay ----------------------------------------------------------------------
  const STYLE = `
    :host { all: initial; }
    .card { position: fixed; right: 20px; bottom: 20px; z-index: 2147483647; max-width: 360px;
      padding: 12px 16px; border-radius: 12px; background: rgba(28, 30, 36, 0.94); color: #f4f5f7;
      font: 500 14px/1.4 system-ui, -apple-system, "Segoe UI", Cantarell, sans-serif;
      box-shadow: 0 8px 28px rgba(0, 0, 0, 0.35); display: flex; gap: 10px; align-items: center;
      pointer-events: none; opacity: 1; transition: opacity 0.35s ease, transform 0.35s ease; }
    .card.hidden { opacity: 0; transform: translateY(8px); }
    .spinner { width: 14px; height: 14px; flex: none; border-radius: 50%;
      border: 2px solid rgba(255, 255, 255, 0.25); border-top-color: #8ab4ff; animation: spin 0.9s linear infinite; }
    .card.copied .spinner { animation: none; border-color: #52c27a; background: #52c27a; }
    @keyframes spin { to { transform: rotate(360deg); } }
  `;
  let overlay = null;
  let hideTimer = 0;

  function ensureOverlay() {
    if (overlay && overlay.host.isConnected) return overlay;
    const host = document.createElement('morvela-overlay');
    host.style.setProperty('all', 'initial');
    const root = host.attachShadow({ mode: 'closed' });
    const style = document.createElement('style');
    style.textContent = STYLE;
    const card = document.createElement('div');
    card.className = 'card hidden';
    card.setAttribute('role', 'status');
    card.setAttribute('aria-live', 'polite');
    const spinner = document.createElement('span');
    spinner.className = 'spinner';
    const label = document.createElement('span');
    label.className = 'label';
    card.append(spinner, label);
    root.append(style, card);
    (document.body || document.documentElement).appendChild(host);
    overlay = { host, card, label };
    return overlay;
  }

  function show(phase, text) {
    try {
      if (!isTop) return JSON.stringify({ status: 'ignored', reason: 'not the top frame' });
      const name = String(phase || '');
      clearTimeout(hideTimer);
      if (name === 'done') {
        if (overlay) {
          overlay.card.classList.add('hidden');
          const host = overlay.host;
          hideTimer = setTimeout(() => { host.remove(); if (overlay && overlay.host === host) overlay = null; }, 400);
        }
        return JSON.stringify({ status: 'ok', phase: name });
      }
      const o = ensureOverlay();
      o.label.textContent = String(text == null ? '' : text).slice(0, 300);
      o.card.className = 'card' + (name === 'copied' ? ' copied' : '');
      // Never linger: the flow always ends with "done", but a page that navigates away or a
      // failed call must not leave the card on screen.
      hideTimer = setTimeout(() => show('done'), 60000);
      return JSON.stringify({ status: 'ok', phase: name });
    } catch (e) {
      return failure(e);
    }
  }

  const define = (name, value) => Object.defineProperty(window, name, { value: Object.freeze(value), enumerable: false });
  define('VeritaglassPageCopy', { copySelection, selectAndCopy });
  define('VeritaglassOverlay', { show });
})();
