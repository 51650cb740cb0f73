// The generated data file matches its inputs, and the page-world capture list matches the
// isolated world's one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { compactPublicSuffixList, compactVulnerabilities } from '../tools/generate-data.mjs';
import { read } from './helpers.mjs';

test('suffix rules keep wildcards and exceptions and turn IDN rules into punycode', () => {
  const rules = compactPublicSuffixList('// comment\ncom\n*.ck\n!www.ck\nрф\n\n');
  assert.deepEqual(rules, ['!www.ck', '*.ck', 'com', 'xn--p1ai']);
});

test('vulnerability entries keep ranges, severity and identifiers', () => {
  const out = compactVulnerabilities({
    'retire-example': { vulnerabilities: [{ below: '1' }], extractors: {} },
    jquery: { bowername: ['jQuery'], vulnerabilities: [{ atOrAbove: '1.2', below: '3.5.0', severity: 'medium', identifiers: { CVE: ['CVE-2020-11022'] } }],
      extractors: { uri: ['/(§§version§§)/jquery(\\.min)?\\.js'], hashes: { a: '1' } } },
  });
  assert.deepEqual(Object.keys(out), ['jquery']);
  assert.deepEqual(out.jquery.v, [['1.2', '3.5.0', 2, ['CVE-2020-11022']]]);
  assert.equal(out.jquery.n, 'jQuery');
  assert.equal(out.jquery.u.length, 1);
});

test('the committed data file is what the generator makes from the installed packages', { skip: !existsSync(new URL('../node_modules', import.meta.url)) }, async () => {
  const { execFileSync } = await import('node:child_process');
  execFileSync(process.execPath, [new URL('../tools/generate-data.mjs', import.meta.url).pathname, '--check']);
});

test('page-capture.js stays tiny and defines no globals', () => {
  const text = read('page-capture.js');
  assert.ok(text.length < 6000, `page-capture.js is ${text.length} bytes`);
  assert.ok(!/window\.[A-Za-z_$]+\s*=(?!=)/.test(text.replace(/window\.fetch\s*=/, '')), 'assigns a window property');
});
