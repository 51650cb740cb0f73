// Loads the bundle's scripts into a bare script context (no DOM) and exposes its pure parts.
import vm from 'node:vm';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundlePath } from '../tools/bundle-file.mjs';

const resources = join(dirname(fileURLToPath(import.meta.url)), '..');
export const read = (name) => readFileSync(join(resources, name), 'utf8');

export const TRUSTED = ['gmail.com', 'yandex.ru', 'mail.ru', 'outlook.com', 'protonmail.com', 'yahoo.com', 'web.de', 'gmx.net', 'rambler.ru', 'icloud.com'];

export function loadBundle({ trusted = TRUSTED } = {}) {
  const context = { URL, console, setTimeout, clearTimeout, __morvelaTrustedEmailDomains: trusted };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(readFileSync(bundlePath(), 'utf8'), context, { filename: 'veritaglass-bundle.js' });
  vm.runInContext(read('shared-analysis-bundle.js'), context, { filename: 'shared-analysis-bundle.js' });
  return { internals: context.KestrowaneVeritaglass.internals, context };
}

// Page facts as the bundle gathers them from a document, with empty defaults.
export function facts(partial = {}) {
  const f = {
    url: 'https://example.com/', title: '', headings: [], text: '', forms: [], links: [], logos: [], marks: [], siteName: '',
    scripts: [], inlineScripts: [], assets: [], requests: [], noscripts: [], generators: [], newsLike: false,
    recoveryInputs: false, globals: {},
    matches: () => false, ...partial,
  };
  // Inline scripts are code unless a test says which of them are.
  if (!partial.inlineCode) f.inlineCode = f.inlineScripts;
  return f;
}
export const passwordForm = (action = '', context = 'Sign in Email Password Log in') =>
  ({ action, password: true, card: false, textInputs: 1, textareas: 0, phrase: 0, context });
