#!/usr/bin/env node
// Builds resources/shared-analysis-bundle.js: the data tables of the page-analysis bundle,
// packed as string literals that the page parses only when the main frame is first analysed.
//
// Inputs (never fetched from the network):
//   - the Public Suffix List of Debian's "publicsuffix" package
//   - the Retire.js vulnerability data shipped in @salesforce/code-analyzer-retirejs-engine
//   - the cookie-consent rules of @duckduckgo/autoconsent (refusal buttons only)
//   - our curated lists in resources/data/*.json
//
// Usage: node tools/generate-data.mjs [--check]   (--check: fail when the output is stale)
import { readFileSync, writeFileSync, readdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { domainToASCII } from 'node:url';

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

function main() {
  const check = process.argv.includes('--check');
  const psl = compactPublicSuffixList(readFileSync(pslPath, 'utf8'));
  const retirePkg = '@salesforce/code-analyzer-retirejs-engine';
  const vulns = compactVulnerabilities(readJson(join(modules, retirePkg, 'vulnerabilities', 'RetireJsVulns.json')));
  const acPkg = '@duckduckgo/autoconsent';
  const consent = refusalSelectors(join(modules, acPkg, 'rules', 'autoconsent'));
  const curated = {};
  for (const name of ['brands', 'state-media', 'press-freedom', 'trackers', 'platforms', 'cms-support', 'consent-extra']) {
    const data = readJson(join(resources, 'data', `${name}.json`));
    delete data._source; delete data._licence;
    curated[name] = data;
  }
  const tables = {
    psl: groupSuffixRules(psl),
    vulns: JSON.stringify(vulns),
    consent: JSON.stringify([...consent, ...curated['consent-extra'].selectors]),
    brands: JSON.stringify(curated.brands.brands),
    stateMedia: JSON.stringify(curated['state-media'].outlets),
    pressFreedom: JSON.stringify(curated['press-freedom'].countries),
    trackers: JSON.stringify(curated.trackers.trackers),
    platforms: JSON.stringify(curated.platforms.platforms),
    cms: JSON.stringify(curated['cms-support'].cms),
  };
  const header = [
    '// Generated by resources/tools/generate-data.mjs; do not edit by hand.',
    `// Public Suffix List (Debian "publicsuffix", MPL-2.0); Retire.js data via ${retirePkg} ${pkgVersion(retirePkg)}`,
    `// (Apache-2.0 / BSD-3-Clause); refusal selectors from ${acPkg} ${pkgVersion(acPkg)} (MPL-2.0); curated lists in resources/data/.`,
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
