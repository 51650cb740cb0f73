// The workspace page policy's pure rules: which field descriptions, input types, titles and frame
// sources it reacts to, the comment-field words, the token and the text cutting. The DOM side runs
// on a real web view in the workspace tests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { read } from './helpers.mjs';

const policy = vm.runInContext(read('workspace-policy.js'), vm.createContext({}), { filename: 'workspace-policy.js' });

test('descriptions naming codes, cards, CAPTCHAs or passwords keep a field out', () => {
  const sensitive = [
    'otp', 'user otp_code', 'one-time-code', 'one time', 'one\ntime', 'totp', 'enter 2FA', 'verification code',
    'verification_code', 'verificationcode', 'security-code', 'cvv2', 'CVC', 'cc-number', 'cc-exp', 'card holder',
    'current-password', 'new-password', 'g-recaptcha-response', 'h-captcha', 'cf-turnstile-response', 'captcha',
    'Пароль', 'повторите пароль', 'Номер карты', 'код подтверждения', 'код-подтверждения', 'кодподтверждения',
    'hotpot', // "otp" is a plain substring
  ];
  const allowed = ['', 'username email', 'first name', 'comment', 'phone tel', 'verification  code', 'один раз',
                   'имя пользователя', 'код', 'photo'];
  for (const d of sensitive) assert.equal(policy.isSensitiveDescription(d), true, d);
  for (const d of allowed) assert.equal(policy.isSensitiveDescription(d), false, d);
});

test('only free-text input types are eligible', () => {
  for (const t of ['hidden', 'password', 'PASSWORD', 'file', 'submit', 'button', 'image', 'reset', 'checkbox', 'radio', 'otp']) {
    assert.equal(policy.isExcludedType(t), true, t);
  }
  for (const t of ['', 'text', 'email', 'tel', 'search', 'date', 'number', 'url', 'textarea', 'select-one', undefined]) {
    assert.equal(policy.isExcludedType(t), false, String(t));
  }
});

test('challenge titles and CAPTCHA frame sources', () => {
  for (const t of ['Just a moment...', 'Attention Required! | Cloudflare', 'Checking your browser before accessing', 'Please VERIFY YOU ARE HUMAN']) {
    assert.equal(policy.isChallengeTitle(t), true, t);
  }
  for (const t of ['', 'A moment of truth', 'Verify your email', undefined]) assert.equal(policy.isChallengeTitle(t), false, String(t));
  for (const s of ['https://www.google.com/recaptcha/api2/anchor?k=x', 'https://newassets.hcaptcha.com/captcha/v1/x',
                   'https://challenges.cloudflare.com/cdn-cgi/challenge-platform/h/b/turnstile/if/ov2']) {
    assert.equal(policy.isChallengeFrameSource(s), true, s);
  }
  for (const s of ['', 'https://example.com/embed', 'https://www.youtube.com/embed/x']) assert.equal(policy.isChallengeFrameSource(s), false, s);
});

test('comment fields are found by their words in English and Russian', () => {
  for (const d of ['comment-body', 'Reply', 'your message', 'Feedback form', 'Ваш отзыв', 'Комментарий']) {
    assert.equal(policy.isCommentDescription(d), true, d);
  }
  for (const d of ['', 'email', 'subject', 'Имя']) assert.equal(policy.isCommentDescription(d), false, d);
});

test('the token is four hexadecimal groups without leading zeros', () => {
  assert.equal(policy.tokenOf([0, 0xff, 0xffffffff, 0x10]), '0-ff-ffffffff-10');
  const random = Array.from({ length: 4 }, () => Math.floor(Math.random() * 2 ** 32));
  assert.match(policy.tokenOf(random), /^[0-9a-f]{1,8}(-[0-9a-f]{1,8}){3}$/);
});

test('cut texts stay valid Unicode: no half of a surrogate pair survives', () => {
  const emoji = '\u{1F600}';
  const label = 'a'.repeat(policy.MAX_LABEL - 1) + emoji + 'tail';
  const cut = policy.wellFormed(label, policy.MAX_LABEL);
  assert.equal(cut.length, policy.MAX_LABEL);
  assert.equal(cut.at(-1), '\uFFFD');
  assert.equal(policy.wellFormed('x' + emoji + 'y', 10), 'x' + emoji + 'y');
  assert.equal(policy.wellFormed('a\uDC00b\uD800', 10), 'a\uFFFDb\uFFFD');
  assert.equal(policy.wellFormed(undefined, 10), '');
  // Every cut text survives a strict UTF-8 round trip, as the browser reads it.
  for (const s of [cut, policy.wellFormed('\uD83D'.repeat(5))]) {
    assert.equal(new TextDecoder('utf-8', { fatal: true }).decode(new TextEncoder().encode(s)), s);
  }
});

test('what clip and clip-path leave of a box', () => {
  const box = { left: 100, top: 50, right: 320, bottom: 76 }; // 220 x 26
  const size = (r) => (r ? [r.right - r.left, r.bottom - r.top] : undefined);
  const rectCases = [
    ['auto', [220, 26]],
    ['rect(0px, 0px, 0px, 0px)', [0, 0]],
    ['rect(1px 1px 1px 1px)', [0, 0]],
    ['rect(0px, 220px, 26px, 0px)', [220, 26]],
    ['rect(auto, auto, 10px, auto)', [220, 10]],
    ['rect(0px, calc(1px + 2px), 1px, 0px)', undefined],
  ];
  for (const [value, expected] of rectCases) assert.deepEqual(size(policy.clipRectOf(value, box)), expected, value);
  const pathCases = [
    ['none', [220, 26]],
    ['inset(50%)', [0, 0]],
    ['inset(0px 0px 0px 0px round 4px)', [220, 26]],
    ['inset(10px 20px)', [180, 6]],
    ['circle(0px at 50% 50%)', [0, 0]],
    ['circle(0px)', [0, 0]],
    ['circle(50%)', [2 * 0.5 * Math.hypot(220, 26) / Math.SQRT2, 2 * 0.5 * Math.hypot(220, 26) / Math.SQRT2]],
    ['ellipse(0px 0px at 0px 0px)', [0, 0]],
    ['polygon(0px 0px, 0px 0px, 0px 0px)', [0, 0]],
    ['polygon(0% 0%, 100% 0%, 100% 100%)', [220, 26]],
    ['inset(0px) border-box', [220, 26]],
    ['url("#hide")', undefined],
    ['path("M0 0")', undefined],
  ];
  for (const [value, expected] of pathCases) {
    const got = size(policy.clipPathBoxOf(value, box));
    if (expected === undefined) assert.equal(got, undefined, value);
    else expected.forEach((n, i) => assert.ok(Math.abs(got[i] - n) < 1e-9, `${value}: ${got}`));
  }
  assert.equal(policy.showing(policy.intersect(box, { left: -Infinity, top: -Infinity, right: 105, bottom: Infinity })), false);
  assert.equal(policy.showing(policy.intersect(box, { left: 0, top: 0, right: 1000, bottom: 1000 })), true);
});
