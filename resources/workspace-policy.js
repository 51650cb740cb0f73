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

  if (typeof document === 'undefined') {
    return {MAX_FIELDS, MAX_LABEL, MAX_OPTIONS, MAX_SNIPPET, MAX_VALUE, wellFormed, isExcludedType,
            isSensitiveDescription, isChallengeTitle, isChallengeFrameSource, isCommentDescription, tokenOf};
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

  const safe = (element) => {
    if (!visible(element)) return false;
    if (element.disabled || element.readOnly) return false;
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

  // 3. The writer.
  const apply = (index, value) => {
    if (challenge()) return 'captcha';
    const element = Number.isInteger(index) && index >= 0 ? eligible[index] : undefined;
    if (!element || !safe(element) || typeof value !== 'string' || value.length > MAX_VALUE) return 'skip';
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
