// The AI workspace's page policy. It alone decides which form fields of the main document the
// workspace may touch, describes them for the AI service, and later writes the AI's values into
// them. It runs in the browser's client script world: the page cannot see the global it leaves
// behind, nor replace the DOM functions it calls. It never submits, clicks, presses keys or
// navigates; it only sets values and announces them with "input" and "change" events, and it
// never looks into frames or shadow trees.
//
// Evaluated on demand as one expression. Its value is the JSON text of
//   {"challenge": bool, "token": text, "fields": [descriptor...], "context": {title, heading, snippet}}
// and as a side effect it replaces globalThis.__morvelaWorkspace = {challenge, apply, token, commentID}.
// Each later write is a short script that compares the token and then calls apply(index, value),
// which answers "ok", "skip" or "captcha".
//
// Without a document (the unit tests load it into a bare script context) it returns its pure rules.
(() => {
  'use strict';

  const MAX_FIELDS = 40;
  const MAX_LABEL = 300; // also the cap of option texts, the title and the heading
  const MAX_OPTIONS = 100;
  const MAX_SNIPPET = 2500;
  const MAX_VALUE = 10000;

  // Kinds of input that carry no free text the workspace may fill, or carry secrets.
  const EXCLUDED_TYPES = new Set(['hidden', 'password', 'file', 'submit', 'button', 'image', 'reset',
                                  'checkbox', 'radio', 'otp']);
  // Words in a field's description that keep it out: CAPTCHA answers, one-time and verification
  // codes, payment cards (every standard card autocomplete value starts with "cc-") and passwords,
  // in English and Russian. "." stands for any one character, "?" makes the one before optional.
  const SENSITIVE_PATTERNS = ['captcha', 'recaptcha', 'hcaptcha', 'turnstile',
                              'otp', '2fa', 'totp', 'one.time', 'verification.?code', 'security.?code',
                              'cvv', 'cvc', 'card', 'cc-',
                              'password', 'парол', 'код.?подтверж', 'карт'];
  const SENSITIVE = new RegExp(SENSITIVE_PATTERNS.map((p) => p.replace(/\./g, '[\\s\\S]')).join('|'));
  const CHALLENGE_TITLES = ['just a moment', 'attention required', 'checking your browser', 'verify you are human'];
  // Frame sources of CAPTCHA widgets; the last is the host of Cloudflare's challenge platform.
  const CHALLENGE_FRAME_SOURCES = ['recaptcha', 'hcaptcha', 'turnstile', 'challenges.cloudflare.com'];
  const CHALLENGE_BLOCKS = '#cf-challenge-running, #challenge-form, .cf-browser-verification';
  const CHALLENGE_WIDGETS = '.g-recaptcha, .h-captcha, .cf-turnstile';
  const COMMENT_WORDS = ['comment', 'reply', 'message', 'feedback', 'отзыв', 'коммент'];

  const textOf = (value) => (typeof value === 'string' ? value : '');

  // Cuts `value` to `max` UTF-16 units and replaces every unpaired surrogate (one left by the
  // cut, or one the page put in its text) with U+FFFD, so the JSON text stays valid Unicode for
  // the browser, which would refuse the whole answer otherwise.
  const wellFormed = (value, max) => {
    const cut = max === undefined ? textOf(value) : textOf(value).slice(0, max);
    return cut.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g, (m) => (m.length === 2 ? m : '\uFFFD'));
  };
  const isExcludedType = (type) => EXCLUDED_TYPES.has(textOf(type).toLowerCase());
  const isSensitiveDescription = (description) => SENSITIVE.test(textOf(description).toLowerCase());
  const isChallengeTitle = (title) => {
    const lower = textOf(title).toLowerCase();
    return CHALLENGE_TITLES.some((words) => lower.includes(words));
  };
  const isChallengeFrameSource = (source) => CHALLENGE_FRAME_SOURCES.some((s) => textOf(source).includes(s));
  const isCommentDescription = (description) => {
    const lower = textOf(description).toLowerCase();
    return COMMENT_WORDS.some((word) => lower.includes(word));
  };
  // Four random 32-bit numbers in lower-case hexadecimal without leading zeros, joined by "-".
  const tokenOf = (numbers) => Array.from(numbers, (n) => (n >>> 0).toString(16)).join('-');

  // Rectangles are {left, top, right, bottom} in CSS pixels.
  const intersect = (a, b) => ({left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
                                right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom)});
  // A field counts as seen when at least this much of it (in both directions) is left showing
  // once everything that clips it is taken away: a one-pixel sliver is a hidden field.
  const MIN_SHOWING = 10;
  const showing = (r) => r.right - r.left >= MIN_SHOWING && r.bottom - r.top >= MIN_SHOWING;

  // One length of a computed clip or clip-path value: pixels, or a percentage of `basis`. None for
  // anything else (calc(), other units), which the callers treat as clipping everything.
  const lengthOf = (text, basis) => {
    const m = /^(-?[\d.]+(?:e[-+]?\d+)?)(px|%)?$/i.exec(textOf(text).trim());
    if (!m) return undefined;
    const n = Number(m[1]);
    if (!Number.isFinite(n)) return undefined;
    if (m[2] === '%') return (n / 100) * basis;
    return m[2] || n === 0 ? n : undefined;
  };

  // What the legacy `clip` property leaves of a box (`box`: its border box): its computed value
  // "auto" leaves everything, "rect(top, right, bottom, left)" (an edge may be "auto") the part
  // inside, measured from the box's top-left corner. None: nothing is left, or the value is not
  // understood.
  const clipRectOf = (value, box) => {
    const text = textOf(value).trim();
    if (text === '' || text === 'auto') return box;
    const m = /^rect\((.*)\)$/i.exec(text);
    if (!m) return undefined;
    const parts = m[1].split(/\s*,\s*|\s+/).filter((p) => p !== '');
    if (parts.length !== 4) return undefined;
    const edge = (part, fallback) => (part === 'auto' ? fallback : lengthOf(part, 0));
    const top = edge(parts[0], 0), right = edge(parts[1], box.right - box.left);
    const bottom = edge(parts[2], box.bottom - box.top), left = edge(parts[3], 0);
    if ([top, right, bottom, left].some((v) => v === undefined)) return undefined;
    return {left: box.left + left, top: box.top + top, right: box.left + right, bottom: box.top + bottom};
  };

  // The bounding box of what a computed clip-path leaves of a box (its border box, the default
  // reference box): "none" leaves everything; inset(), circle(), ellipse() and polygon() in pixels
  // or percentages are measured. Anything else (an SVG reference, path(), calc()) cannot be
  // measured here and counts as clipping everything: a form field is never drawn that way.
  const clipPathBoxOf = (value, box) => {
    const text = textOf(value).trim().replace(/\s+(?:border|padding|content|margin|fill|stroke|view)-box$/, '');
    if (text === '' || text === 'none') return box;
    const width = box.right - box.left, height = box.bottom - box.top;
    const m = /^(inset|circle|ellipse|polygon)\((.*)\)$/i.exec(text);
    if (!m) return undefined;
    const kind = m[1].toLowerCase();
    const body = m[2].trim();
    if (kind === 'polygon') {
      const points = body.replace(/^(?:nonzero|evenodd)\s*,\s*/, '').split(/\s*,\s*/).map((p) => p.split(/\s+/));
      if (points.some((p) => p.length !== 2)) return undefined;
      const xs = points.map((p) => lengthOf(p[0], width)), ys = points.map((p) => lengthOf(p[1], height));
      if (xs.concat(ys).some((v) => v === undefined)) return undefined;
      return {left: box.left + Math.min(...xs), top: box.top + Math.min(...ys),
              right: box.left + Math.max(...xs), bottom: box.top + Math.max(...ys)};
    }
    if (kind === 'inset') {
      const offsets = body.split(/\s+round\s+/i)[0].split(/\s+/).filter((p) => p !== '');
      if (offsets.length < 1 || offsets.length > 4) return undefined;
      const [t, r = t, b = t, l = r] = offsets;
      const top = lengthOf(t, height), right = lengthOf(r, width), bottom = lengthOf(b, height), left = lengthOf(l, width);
      if ([top, right, bottom, left].some((v) => v === undefined)) return undefined;
      return {left: box.left + left, top: box.top + top, right: box.right - right, bottom: box.bottom - bottom};
    }
    // circle(r at x y) and ellipse(rx ry at x y); a missing centre is the box's centre.
    const [radii, centre = '50% 50%'] = body.split(/\s+at\s+/i);
    const radiusParts = textOf(radii).trim().split(/\s+/).filter((p) => p !== '');
    const centreParts = centre.trim().split(/\s+/);
    if (centreParts.length !== 2) return undefined;
    const cx = lengthOf(centreParts[0], width), cy = lengthOf(centreParts[1], height);
    if (cx === undefined || cy === undefined) return undefined;
    let rx, ry;
    if (kind === 'circle') {
      if (radiusParts.length > 1) return undefined;
      // closest-side and farthest-side keep some of the box; a percentage is of the box's
      // normalised diagonal.
      const r = radiusParts.length === 0 || /-side$/.test(radiusParts[0])
        ? Math.min(width, height) / 2
        : lengthOf(radiusParts[0], Math.hypot(width, height) / Math.SQRT2);
      rx = ry = r;
    } else {
      if (radiusParts.length !== 0 && radiusParts.length !== 2) return undefined;
      rx = radiusParts.length === 0 || /-side$/.test(radiusParts[0]) ? width / 2 : lengthOf(radiusParts[0], width);
      ry = radiusParts.length === 0 || /-side$/.test(radiusParts[1]) ? height / 2 : lengthOf(radiusParts[1], height);
    }
    if (rx === undefined || ry === undefined) return undefined;
    return {left: box.left + cx - rx, top: box.top + cy - ry, right: box.left + cx + rx, bottom: box.top + cy + ry};
  };

  if (typeof document === 'undefined') {
    return {MAX_FIELDS, MAX_LABEL, MAX_OPTIONS, MAX_SNIPPET, MAX_VALUE, wellFormed, isExcludedType,
            isSensitiveDescription, isChallengeTitle, isChallengeFrameSource, isCommentDescription, tokenOf,
            intersect, showing, clipRectOf, clipPathBoxOf};
  }

  // The browser's own value setters: a value property the page redefined on an element is
  // bypassed (the client world never sees the page's changes anyway).
  const nativeSetter = (proto) => Object.getOwnPropertyDescriptor(proto, 'value').set;
  const VALUE_SETTERS = {
    INPUT: nativeSetter(HTMLInputElement.prototype),
    TEXTAREA: nativeSetter(HTMLTextAreaElement.prototype),
    SELECT: nativeSetter(HTMLSelectElement.prototype),
  };
  const tagOf = (element) => textOf(element.tagName).toUpperCase();
  const isFormControl = (element) => Object.prototype.hasOwnProperty.call(VALUE_SETTERS, tagOf(element));

  const visible = (element) => {
    if (!element || !element.isConnected) return false;
    const rect = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return rect.width >= 20 && rect.height >= 20 && style.display !== 'none' &&
           style.visibility !== 'hidden' && Number(style.opacity) !== 0;
  };

  const holdsBadgeFrame = (element) =>
    Array.from(element.querySelectorAll('iframe')).some((frame) => textOf(frame.title).toLowerCase().includes('badge'));

  const challenge = () => {
    if (Array.from(document.querySelectorAll(CHALLENGE_BLOCKS)).some(visible)) return true;
    if (isChallengeTitle(document.title)) return true;
    const widgets = Array.from(document.querySelectorAll('iframe, ' + CHALLENGE_WIDGETS)).filter((element) =>
      element.matches(CHALLENGE_WIDGETS) || (tagOf(element) === 'IFRAME' && isChallengeFrameSource(element.src)));
    return widgets.some((element) => {
      if (!visible(element)) return false;
      const minimumHeight = tagOf(element) === 'IFRAME' ? 70 : 60;
      return element.getBoundingClientRect().height >= minimumHeight && !holdsBadgeFrame(element);
    });
  };

  const labelsOf = (element) => (element.labels ? Array.from(element.labels) : []);

  const boxOf = (element) => {
    const r = element.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
  };
  const clipsOverflow = (value) => value !== 'visible';
  const scrollsByHand = (value) => value === 'auto' || value === 'scroll';
  // Whether `ancestor` is where a box positioned as `position` finds its containing block, and
  // so whether the ancestor's overflow and clip apply to it: an absolutely positioned box escapes
  // every static ancestor, a fixed one every ancestor without a transform (or a filter, which
  // makes one too).
  const containsPositioned = (ancestor, style, position) => {
    const makesBlockForFixed = style.transform !== 'none' || (style.filter && style.filter !== 'none') ||
                               (style.perspective && style.perspective !== 'none');
    if (position === 'fixed') return makesBlockForFixed;
    if (position === 'absolute') return style.position !== 'static' || makesBlockForFixed;
    return true;
  };

  // Whether a person can see the element's box: some of it lies where the document can be
  // scrolled to (or, for a fixed box, in the window) and survives every clip on the way up (the
  // overflow of containing blocks, whose scrollable area counts where the user can scroll them,
  // `clip` and `clip-path`), and no ancestor fades it out with opacity 0. The element's own
  // computed visibility already tells whether an ancestor hides it (the property is inherited,
  // and a child that sets it back to visible is seen).
  const seen = (element) => {
    let area = boxOf(element);
    let position = getComputedStyle(element).position;
    for (let node = element; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      // An element without a box of its own neither fades nor clips what it holds.
      if (style.display === 'contents') continue;
      if (Number(style.opacity) === 0) return false;
      const box = node === element ? area : boxOf(node);
      const own = node === element || containsPositioned(node, style, position);
      // The root's and the body's overflow belong to the window, measured below.
      const windowOwned = node === document.documentElement || node === document.body;
      if (node !== element && own && !windowOwned) {
        const overflowX = style.overflowX, overflowY = style.overflowY;
        if (clipsOverflow(overflowX) || clipsOverflow(overflowY)) {
          // The padding box, or the whole scrollable area where the user can scroll.
          const inner = {left: box.left + node.clientLeft, top: box.top + node.clientTop,
                         right: box.left + node.clientLeft + node.clientWidth,
                         bottom: box.top + node.clientTop + node.clientHeight};
          // A box too small to show anything cannot be scrolled by anyone either.
          const scrollable = showing(inner);
          if (scrollable && scrollsByHand(overflowX)) {
            inner.left -= node.scrollLeft;
            inner.right = inner.left + node.scrollWidth;
          }
          if (scrollable && scrollsByHand(overflowY)) {
            inner.top -= node.scrollTop;
            inner.bottom = inner.top + node.scrollHeight;
          }
          area = intersect(area, {
            left: clipsOverflow(overflowX) ? inner.left : -Infinity,
            right: clipsOverflow(overflowX) ? inner.right : Infinity,
            top: clipsOverflow(overflowY) ? inner.top : -Infinity,
            bottom: clipsOverflow(overflowY) ? inner.bottom : Infinity,
          });
        }
      }
      // `clip` applies to absolutely positioned boxes and what they contain; `clip-path` to
      // everything drawn inside the box.
      if (own) {
        if ((style.position === 'absolute' || style.position === 'fixed') && style.clip !== 'auto') {
          const clipped = clipRectOf(style.clip, box);
          if (!clipped) return false;
          area = intersect(area, clipped);
        }
      }
      const clipPath = style.clipPath || style.webkitClipPath || 'none';
      if (clipPath !== 'none') {
        const path = clipPathBoxOf(clipPath, box);
        if (!path) return false;
        area = intersect(area, path);
      }
      if (!showing(area)) return false;
      if (own && node !== element) position = style.position;
    }
    // The document's scrollable area, or the window for a box fixed to it.
    const root = document.scrollingElement || document.documentElement;
    const page = position === 'fixed'
      ? {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight}
      : {left: -window.scrollX, top: -window.scrollY,
         right: -window.scrollX + Math.max(root.scrollWidth, window.innerWidth),
         bottom: -window.scrollY + Math.max(root.scrollHeight, window.innerHeight)};
    return showing(intersect(area, page));
  };

  // A field whose characters the page masks is a password field, whatever its type says.
  const masked = (element) => {
    const security = getComputedStyle(element).getPropertyValue('-webkit-text-security');
    return security !== '' && security !== 'none';
  };

  const safe = (element) => {
    if (!visible(element)) return false;
    if (!seen(element) || masked(element)) return false;
    if (element.disabled || element.readOnly) return false;
    // A disabled fieldset disables the controls inside it (outside its first legend); an editable
    // region there is as unusable.
    if (element.matches(':disabled') || (!isFormControl(element) && element.closest('fieldset[disabled]'))) return false;
    if (element.closest('[inert], [aria-hidden="true"]')) return false;
    if (!isFormControl(element) && !element.isContentEditable) return false;
    if (isExcludedType(element.type)) return false;
    const description = [textOf(element.name), textOf(element.id), textOf(element.placeholder),
                         textOf(element.autocomplete), textOf(element.getAttribute('aria-label')),
                         ...labelsOf(element).map((label) => textOf(label.textContent))].join(' ');
    return !isSensitiveDescription(description);
  };

  // 1. The eligible list: form controls and elements marked contenteditable="true", in document
  //    order, the first 40 that pass.
  const eligible = [];
  for (const element of document.querySelectorAll('input, textarea, select, [contenteditable]')) {
    if (eligible.length >= MAX_FIELDS) break;
    if (!isFormControl(element) && element.getAttribute('contenteditable') !== 'true') continue;
    if (safe(element)) eligible.push(element);
  }

  // 2. One descriptor per element.
  const labelText = (element) => {
    const first = labelsOf(element)[0];
    const candidates = [first ? textOf(first.innerText) : '', textOf(element.getAttribute('aria-label')),
                        textOf(element.placeholder), textOf(element.name), textOf(element.id)];
    return wellFormed(candidates.find((candidate) => candidate !== '') || '', MAX_LABEL);
  };
  const fields = eligible.map((element, id) => {
    const field = {id, tag: wellFormed(element.tagName, MAX_LABEL), type: wellFormed(element.type, MAX_LABEL),
                   label: labelText(element)};
    if (tagOf(element) === 'SELECT') {
      field.options = Array.from(element.options).slice(0, MAX_OPTIONS).map((option) =>
        ({value: wellFormed(option.value, MAX_LABEL), label: wellFormed(option.label, MAX_LABEL)}));
    }
    return field;
  });

  // The submission guard, one per document in this world. The page's own handlers run inside
  // each write ("change" -> form.requestSubmit(), a click on its submit button, a timer they
  // start): once the workspace has written a value, no submit event goes through until the person
  // acts on the page themselves (a trusted key, pointer, touch or click event). It is cancelled
  // before the page's listeners see it, so a page that sends its forms by script from its submit
  // listener does not either. (A form.submit() fires no submit event: the browser refuses the
  // navigation it starts while the run lasts.)
  const guard = globalThis.__morvelaSubmitGuard || (() => {
    const state = {armed: false};
    const personActs = (event) => {
      if (event.isTrusted) state.armed = false;
    };
    for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart', 'click']) {
      window.addEventListener(type, personActs, true);
    }
    window.addEventListener('submit', (event) => {
      if (!state.armed) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
    Object.defineProperty(globalThis, '__morvelaSubmitGuard', {value: state});
    return state;
  })();

  // 3. The writer.
  const apply = (index, value) => {
    if (challenge()) return 'captcha';
    const element = Number.isInteger(index) && index >= 0 ? eligible[index] : undefined;
    if (!element || !safe(element) || typeof value !== 'string' || value.length > MAX_VALUE) return 'skip';
    // A value that names no option would leave the list with nothing chosen: keep the choice.
    if (tagOf(element) === 'SELECT' && !Array.from(element.options).some((option) => option.value === value)) {
      return 'skip';
    }
    guard.armed = true;
    element.focus();
    if (isFormControl(element)) {
      VALUE_SETTERS[tagOf(element)].call(element, value);
    } else {
      element.textContent = value;
    }
    element.dispatchEvent(new Event('input', {bubbles: true}));
    element.dispatchEvent(new Event('change', {bubbles: true}));
    return 'ok';
  };

  // 4. The field a comment goes to: one named for comments, else the first multi-line field.
  const commentDescription = (element) => [textOf(element.name), textOf(element.id), textOf(element.placeholder),
                                           textOf(element.getAttribute('aria-label'))].join(' ');
  let commentID = eligible.findIndex((element) => isCommentDescription(commentDescription(element)));
  if (commentID < 0) {
    commentID = eligible.findIndex((element) => tagOf(element) === 'TEXTAREA' || !isFormControl(element));
  }

  // 5.-6. A fresh token and the global the writes go through; an older run's writes now find a
  //       different token and stop.
  const token = tokenOf(crypto.getRandomValues(new Uint32Array(4)));
  globalThis.__morvelaWorkspace = Object.freeze({challenge, apply, token, commentID});

  // 7. The answer.
  const heading = document.querySelector('h1, h2');
  const context = {
    title: wellFormed(document.title, MAX_LABEL),
    heading: heading ? wellFormed(heading.textContent, MAX_LABEL) : '',
    snippet: document.body ? wellFormed(document.body.innerText, MAX_SNIPPET) : '',
  };
  return JSON.stringify({challenge: challenge(), token, fields, context});
})()
