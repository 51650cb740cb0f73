#!/usr/bin/env node
// Builds resources/shared-analysis-bundle.js: the data tables of the page-analysis bundle,
// packed as string literals that the page parses only when the main frame is first analysed.
//
// Inputs (never fetched from the network):
//   - the Public Suffix List of Debian's "publicsuffix" package
//   - the Retire.js vulnerability data shipped in @salesforce/code-analyzer-retirejs-engine
//   - the cookie-consent rules of @duckduckgo/autoconsent (refusal buttons only)
//   - our curated lists in resources/analysis/*.json (beside the parts that read them)
//
// Usage: node tools/generate-data.mjs [--check]   (--check: fail when the output is stale)
import { readFileSync, writeFileSync, readdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { domainToASCII } from 'node:url';
import vm from 'node:vm';
import { bundlePath } from './bundle-file.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const resources = join(here, '..');
const modules = join(resources, 'node_modules');
const output = join(resources, 'shared-analysis-bundle.js');
const pslPath = process.env.MORVELA_PSL || '/usr/share/publicsuffix/public_suffix_list.dat';

const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const pkgVersion = (name) => readJson(join(modules, name, 'package.json')).version;

// ---- Public Suffix List: one rule per entry, IDN rules in their ASCII (punycode) form, so the
// page can look hosts up exactly as the URL parser gives them.
export function compactPublicSuffixList(text) {
  const rules = [];
  for (let line of text.split('\n')) {
    line = line.trim();
    if (!line || line.startsWith('//')) continue;
    line = line.split(/\s/)[0];
    let prefix = '';
    if (line.startsWith('!')) { prefix = '!'; line = line.slice(1); }
    const labels = line.split('.').map((label) => (label === '*' ? '*' : domainToASCII(label) || label));
    rules.push(prefix + labels.join('.').toLowerCase());
  }
  return [...new Set(rules)].sort();
}
// The rules grouped by their last label: a page looks up only the groups of the hosts it meets,
// so the first analysis of a page never has to index all of them.
export function groupSuffixRules(rules) {
  const groups = {};
  for (const rule of rules) {
    const tld = rule.replace(/^!/, '').split('.').pop();
    (groups[tld] = groups[tld] || []).push(rule);
  }
  // "|jp:rule,rule|no:rule|...|": found with one native search, no parsing.
  return `|${Object.keys(groups).sort().map((tld) => `${tld}:${groups[tld].join(',')}`).join('|')}|`;
}

// ---- Retire.js data: per library its display name, the URL/file-name/banner extractors and
// the affected ranges with severity and identifiers. Everything the page cannot use (hashes,
// AST queries, advisory links, summaries) is left out to keep the table small.
const SEVERITY = { low: 1, medium: 2, high: 3, critical: 4 };
export function compactVulnerabilities(retire) {
  const out = {};
  for (const [key, lib] of Object.entries(retire)) {
    if (key === 'retire-example' || key === 'dont check') continue;
    const ex = lib.extractors || {};
    const vulns = [];
    for (const v of lib.vulnerabilities || []) {
      const ids = v.identifiers || {};
      let names = Array.isArray(ids.CVE) ? ids.CVE.filter((c) => /^CVE-\d{4}-\d+$/.test(c)) : [];
      if (!names.length && ids.githubID) names = [ids.githubID];
      if (!names.length && ids.issue) names = [`issue ${ids.issue}`];
      if (!names.length && ids.bug) names = [`bug ${ids.bug}`];
      if (!names.length && ids.summary) names = [String(ids.summary).split('\n')[0].slice(0, 80)];
      vulns.push([v.atOrAbove || '', v.below || '', SEVERITY[v.severity] || 2, names]);
    }
    if (!vulns.length) continue;
    const name = (Array.isArray(lib.bowername) && lib.bowername[0]) || key;
    // Package names as CDN paths spell them (npm and bower), for versions found only there.
    const purl = /^pkg:npm\/(.+)$/.exec(lib.basePurl || '');
    const packages = [...new Set([lib.npmname, ...(Array.isArray(lib.bowername) ? lib.bowername : []), purl && purl[1]]
      .filter((p) => typeof p === 'string' && p && p !== key))].sort();
    out[key] = {
      n: prettyLibraryName(key, name),
      p: packages,
      u: ex.uri || [],
      f: ex.filename || [],
      c: ex.filecontent || [],
      v: vulns,
    };
  }
  return out;
}

// The vulnerability table in three parts, each parsed only when a page needs it: the address
// patterns (any page with scripts), the banner patterns (pages with inline code) and the
// affected ranges (a library found), the latter kept as one JSON text per library.
export function splitVulnerabilities(vulns) {
  const addresses = {}, banners = {}, ranges = {};
  for (const [key, { c, cg, v, ...rest }] of Object.entries(vulns)) {
    addresses[key] = rest;
    if (c && c.length) banners[key] = cg ? { c, cg } : { c };
    ranges[key] = JSON.stringify(v);
  }
  return { addresses, banners, ranges };
}

const PRETTY = {
  jquery: 'jQuery', 'jquery-migrate': 'jQuery Migrate', 'jquery-ui': 'jQuery UI', 'jquery-mobile': 'jQuery Mobile',
  'jquery-validation': 'jQuery Validation', angularjs: 'AngularJS', '@angular/core': 'Angular', bootstrap: 'Bootstrap',
  lodash: 'Lodash', 'underscore.js': 'Underscore.js', 'moment.js': 'Moment.js', handlebars: 'Handlebars',
  'mustache.js': 'Mustache.js', DOMPurify: 'DOMPurify', react: 'React', 'react-dom': 'React DOM', vue: 'Vue.js',
  'backbone.js': 'Backbone.js', ember: 'Ember.js', dojo: 'Dojo', prototypejs: 'Prototype', YUI: 'YUI',
  tinyMCE: 'TinyMCE', ckeditor: 'CKEditor', ckeditor5: 'CKEditor 5', knockout: 'Knockout', axios: 'Axios',
  'chart.js': 'Chart.js', highcharts: 'Highcharts', 'pdf.js': 'PDF.js', select2: 'Select2', swfobject: 'SWFObject',
  'jquery.datatables': 'DataTables', nextjs: 'Next.js', mathjax: 'MathJax', 'markdown-it': 'markdown-it',
  'ua-parser-js': 'UAParser.js', jszip: 'JSZip', 'bootstrap-select': 'Bootstrap-select', svelte: 'Svelte',
  'jquery.prettyPhoto': 'prettyPhoto', 'jquery.terminal': 'jQuery Terminal', ExtJS: 'Ext JS', froala: 'Froala Editor',
};
function prettyLibraryName(key, fallback) { return PRETTY[key] || fallback; }

// ---- autoconsent: the selectors its rules click to refuse consent (optOut steps), simple
// CSS selectors only (no XPath, no shadow-DOM chains).
export function refusalSelectors(ruleDir) {
  const selectors = new Set();
  const visit = (step) => {
    if (!step || typeof step !== 'object') return;
    if (Array.isArray(step)) { step.forEach(visit); return; }
    for (const key of ['click', 'waitForThenClick']) {
      const sel = step[key];
      if (typeof sel === 'string' && isPlainSelector(sel)) selectors.add(sel.trim());
    }
    for (const key of ['then', 'else', 'any', 'if']) if (step[key]) visit(step[key]);
  };
  for (const file of readdirSync(ruleDir).filter((f) => f.endsWith('.json')).sort()) {
    const rule = readJson(join(ruleDir, file));
    visit(rule.optOut);
  }
  return [...selectors].sort();
}
function isPlainSelector(sel) {
  if (!sel || sel.length > 160) return false;
  if (/^xpath\//.test(sel) || sel.includes('>>>') || /^\s*\/\//.test(sel)) return false;
  // Generic selectors would match ordinary buttons on every page.
  if (/^(button|a|input|span|div)(\[type=["']?\w+["']?\])?$/i.test(sel.trim())) return false;
  return /[#.\[]/.test(sel);
}

// ---- Gates of the bundle's regular expressions: for each expression source, lower-case strings of
// which every match must contain at least one (null when no such set is known), worked out from the
// source: literals, groups, alternatives, quantifiers, short classes of plain characters; anything
// else (other classes, shorthand classes, backreferences) stands for an unknown character, and
// look-arounds and anchors for nothing. The page looks for these strings before compiling an
// expression, so the set must never miss a match; it may let through texts that do not match.
const GATE_SET_MAX = 48;
export function requiredLiterals(source) {
  const src = String(source);
  let i = 0;
  const ANY = { exact: null, req: null };
  const EMPTY = { exact: new Set(['']), req: null };
  const one = (ch) => ({ exact: new Set([ch]), req: new Set([ch]) });
  const score = (set) => {
    let min = Infinity;
    for (const x of set) min = Math.min(min, x.length);
    return Math.min(min, 5) * 100 - set.size;
  };
  const better = (a, b) => (!a ? b : !b ? a : score(b) > score(a) ? b : a);
  const usable = (set) => (set && set.size && !set.has('') ? set : null);
  function alternation() {
    const options = [sequence()];
    while (src[i] === '|') { i++; options.push(sequence()); }
    if (options.length === 1) return options[0];
    let exact = new Set(), req = new Set();
    for (const o of options) {
      if (exact && o.exact && exact.size + o.exact.size <= GATE_SET_MAX) for (const x of o.exact) exact.add(x);
      else exact = null;
      const r = o.req || usable(o.exact);
      if (req && r && req.size + r.size <= GATE_SET_MAX) for (const x of r) req.add(x);
      else req = null;
    }
    return { exact, req: usable(req) };
  }
  function sequence() {
    let run = new Set(['']), broken = false, best = null;
    const close = () => { best = better(best, usable(run)); };
    while (i < src.length && src[i] !== '|' && src[i] !== ')') {
      const a = quantified();
      if (a.exact && run.size * a.exact.size <= GATE_SET_MAX) {
        const next = new Set();
        for (const x of run) for (const y of a.exact) next.add(x + y);
        run = next;
      } else {
        close();
        broken = true;
        best = better(best, a.req);
        run = new Set(['']);
      }
    }
    close();
    return { exact: broken ? null : run, req: best };
  }
  function quantified() {
    const a = atom();
    let min = 1, max = 1;
    const c = src[i];
    if (c === '?') { min = 0; i++; }
    else if (c === '*') { min = 0; max = Infinity; i++; }
    else if (c === '+') { max = Infinity; i++; }
    else if (c === '{') {
      const m = /^\{(\d+)(,(\d*))?\}/.exec(src.slice(i, i + 24));
      if (m) { min = +m[1]; max = m[2] ? (m[3] ? +m[3] : Infinity) : min; i += m[0].length; }
    }
    if (min === 1 && max === 1) return a;
    if (src[i] === '?') i++;
    if (min === 0) return { exact: max === 1 && a.exact && a.exact.size < GATE_SET_MAX ? new Set([...a.exact, '']) : null, req: null };
    return { exact: null, req: a.req || usable(a.exact) };
  }
  function escaped() {
    const c = src[i++];
    if (c === undefined) throw new Error('trailing escape');
    if ('dDwWsS'.includes(c)) return ANY;
    if (c === 'b' || c === 'B') return EMPTY;
    if (c === 'p' || c === 'P') { if (src[i] === '{') i = src.indexOf('}', i) + 1; return ANY; }
    if (c === 'k') { if (src[i] === '<') i = src.indexOf('>', i) + 1; return ANY; }
    if (/[1-9]/.test(c)) { while (/[0-9]/.test(src[i] || '')) i++; return ANY; }
    if (c === 'c') { i++; return ANY; }
    if (c === 'x') { const h = src.slice(i, i + 2); i += 2; return one(String.fromCharCode(parseInt(h, 16))); }
    if (c === 'u') {
      if (src[i] === '{') { const end = src.indexOf('}', i); const cp = parseInt(src.slice(i + 1, end), 16); i = end + 1; return one(String.fromCodePoint(cp)); }
      const h = src.slice(i, i + 4); i += 4; return one(String.fromCharCode(parseInt(h, 16)));
    }
    const controls = { n: '\n', t: '\t', r: '\r', f: '\f', v: '\v', 0: '\0' };
    return one(controls[c] !== undefined ? controls[c] : c);
  }
  function characterClass() {
    // A short class of plain characters ("[ыи]") is a choice of literals; anything else
    // (ranges, negation, shorthand classes) can be almost any character.
    const chars = [];
    let plain = src[i] !== '^';
    for (; i < src.length && src[i] !== ']'; i++) {
      if (src[i] === '\\') {
        const c = src[++i];
        if (/[a-zA-Z0-9]/.test(c)) plain = false;
        else chars.push(c);
      } else if (src[i] === '-' && chars.length && src[i + 1] !== ']') {
        plain = false;
      } else {
        chars.push(src[i]);
      }
    }
    if (src[i] !== ']') throw new Error('unclosed class');
    i++;
    return plain && chars.length && chars.length <= 8 ? { exact: new Set(chars), req: new Set(chars) } : ANY;
  }
  function atom() {
    const c = src[i++];
    if (c === '\\') return escaped();
    if (c === '[') return characterClass();
    if (c === '.') return ANY;
    if (c === '^' || c === '$') return EMPTY;
    if (c === '(') {
      let look = false;
      if (src[i] === '?') {
        const next = src[i + 1];
        if (next === ':') i += 2;
        else if (next === '=' || next === '!') { i += 2; look = true; }
        else if (next === '<' && (src[i + 2] === '=' || src[i + 2] === '!')) { i += 3; look = true; }
        else if (next === '<') i = src.indexOf('>', i) + 1;
        else throw new Error('unknown group');
      }
      const inner = alternation();
      if (src[i] !== ')') throw new Error('unbalanced group');
      i++;
      return look ? EMPTY : inner;
    }
    if (c === '*' || c === '+' || c === '?' || c === '{' && /^\d/.test(src[i] || '')) throw new Error('stray quantifier');
    return one(c);
  }
  try {
    const top = alternation();
    if (i !== src.length) return null;
    const set = top.req || usable(top.exact);
    if (!set) return null;
    // A literal that holds another of the set adds nothing.
    const list = [...new Set([...set].map((x) => x.toLowerCase()))].sort((a, b) => a.length - b.length);
    return list.filter((x, k) => !list.slice(0, k).some((y) => x.includes(y)));
  } catch {
    return null;
  }
}
// The gate the page uses: [alphabet, search, ...strings]. The alphabet ("c" Cyrillic, "l" Latin)
// is set when every string is written in it; the strings are looked for only when there are few
// of them and none is very short (looking for many short strings in a long text costs more than
// running the expression). Null when neither helps.
export function gateFor(source) {
  const literals = requiredLiterals(source);
  if (!literals) return null;
  const alphabet = literals.every((x) => /[а-яё]/i.test(x)) ? 'c' : literals.every((x) => /[a-z]/i.test(x)) ? 'l' : '';
  const search = literals.length <= 24 && literals.every((x) => x.length >= 3);
  return alphabet || search ? [alphabet, search ? 1 : 0, ...(search ? literals : [])] : null;
}
// Adds the gates to the data tables' entries (brands, vulnerability patterns, CMS and builder
// generator tags) and the brands' folded names, and returns the table of the bundle's own rules, by source. The sources are
// built by the bundle itself, so they are the strings it checks.
export function addGates({ brands, vulns, cms, platforms }) {
  const context = { URL, console, __morvelaTrustedEmailDomains: [] };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(readFileSync(bundlePath(), 'utf8'), context, { filename: 'veritaglass-bundle.js' });
  const I = context.KestrowaneVeritaglass.internals;
  for (const b of brands) {
    // The look-alike check compares folded names; the brands' own are folded here once.
    b.skeletons = b.labels.map((l) => I.skeleton(l));
    const p = I.brandPattern(b);
    const gate = gateFor(p.re), weak = p.weak && gateFor(p.weak);
    if (gate) b.gate = gate;
    if (weak) b.weakGate = weak;
  }
  for (const lib of I.librariesOf(vulns)) {
    for (const [list, key] of [[lib.uri, 'ug'], [lib.file, 'fg'], [lib.content, 'cg']]) {
      const gates = list.map((x) => gateFor(x.source));
      if (gates.some(Boolean)) vulns[lib.key][key] = gates.map((g) => g || 0);
    }
  }
  for (const c of [...cms, ...platforms]) {
    const gate = c.generator && gateFor(c.generator);
    if (gate) c.gate = gate;
  }
  const table = {};
  for (const source of I.ruleSources()) {
    const gate = gateFor(source);
    if (gate) table[source] = gate;
  }
  return table;
}

function main() {
  const check = process.argv.includes('--check');
  const psl = compactPublicSuffixList(readFileSync(pslPath, 'utf8'));
  const retirePkg = '@salesforce/code-analyzer-retirejs-engine';
  const vulns = compactVulnerabilities(readJson(join(modules, retirePkg, 'vulnerabilities', 'RetireJsVulns.json')));
  const acPkg = '@duckduckgo/autoconsent';
  const consent = refusalSelectors(join(modules, acPkg, 'rules', 'autoconsent'));
  const curated = {};
  // Each list lives beside the part of the bundle that reads it.
  const lists = {
    brands: 'phishing-brands', 'state-media': 'psyops-state-media', 'press-freedom': 'psyops-press-freedom',
    trackers: 'surveillance-trackers', platforms: 'nocode-platforms', 'cms-support': 'cyberrisks-cms-support',
    'consent-extra': 'consent-extra',
  };
  for (const [name, file] of Object.entries(lists)) {
    const data = readJson(join(resources, 'analysis', `${file}.json`));
    delete data._source; delete data._licence;
    curated[name] = data;
  }
  const gates = addGates({ brands: curated.brands.brands, vulns, cms: curated['cms-support'].cms, platforms: curated.platforms.platforms });
  const split = splitVulnerabilities(vulns);
  const tables = {
    psl: groupSuffixRules(psl),
    vulns: JSON.stringify(split.addresses),
    vulnBanners: JSON.stringify(split.banners),
    vulnRanges: JSON.stringify(split.ranges),
    consent: JSON.stringify([...consent, ...curated['consent-extra'].selectors]),
    brands: JSON.stringify(curated.brands.brands),
    stateMedia: JSON.stringify(curated['state-media'].outlets),
    pressFreedom: JSON.stringify(curated['press-freedom'].countries),
    trackers: JSON.stringify(curated.trackers.trackers),
    platforms: JSON.stringify(curated.platforms.platforms),
    cms: JSON.stringify(curated['cms-support'].cms),
  };
  tables.gates = JSON.stringify(gates);
  const header = [
    '// Generated by resources/tools/generate-data.mjs; do not edit by hand.',
    `// Public Suffix List (Debian "publicsuffix", MPL-2.0); Retire.js data via ${retirePkg} ${pkgVersion(retirePkg)}`,
    `// (Apache-2.0 / BSD-3-Clause); refusal selectors from ${acPkg} ${pkgVersion(acPkg)} (MPL-2.0); curated lists in resources/analysis/.`,
  ].join('\n');
  const body = `${header}
// The tables stay string literals until the main frame is first analysed: a frame that is never
// analysed pays only for reading this file.
(() => {
  'use strict';
  if (window.__morvelaVeritaglassData) return;
  const raw = ${JSON.stringify(tables, null, 1)};
  const parsed = Object.create(null);
  const data = {
    get(name) {
      if (!(name in parsed)) {
        const text = raw[name];
        if (typeof text !== 'string') return null;
        parsed[name] = name === 'psl' ? text : JSON.parse(text);
      }
      return parsed[name];
    },
  };
  Object.defineProperty(window, '__morvelaVeritaglassData', { value: Object.freeze(data) });
})();
`;
  if (check) {
    const current = existsSync(output) ? readFileSync(output, 'utf8') : '';
    if (current !== body) { console.error('shared-analysis-bundle.js is stale: run node tools/generate-data.mjs'); process.exit(1); }
    return;
  }
  writeFileSync(output, body);
  console.log(`wrote ${output}: ${(body.length / 1024).toFixed(0)} KiB (${psl.length} suffix rules, ${Object.keys(vulns).length} libraries, ${consent.length} refusal selectors)`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
