// The page skips a regular expression when a text lacks every string its gate names: a gate that
// turns away a text its expression matches would hide a finding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { requiredLiterals, gateFor } from '../tools/generate-data.mjs';
import { loadBundle } from './helpers.mjs';

const { internals: I, context } = loadBundle();
const data = context.__morvelaVeritaglassData;

test('required strings of expression sources', () => {
  const version = '([0-9][0-9.a-z_\\-]+)';
  const cases = [
    ['^Tilda', ['tilda']],
    ['^WordPress\\s+([0-9][0-9.]*)', ['wordpress']],
    ['colou?r revolutions?', ['color revolution', 'colour revolution']],
    ['sign\\s?in|log\\s?in', ['log', 'sign']],
    ['(?:ab)+c?', ['ab']],
    ['задат(?:ок|ка)|залог\\S*', ['залог', 'задатка', 'задаток']],
    [`/${version}/jquery(\\.min)?\\.js`, ['/jquery.js', '/jquery.min.js']],
    ['(?:^|[^a-zа-яё0-9])(?:ki[e]?v regime)(?![a-zа-яё0-9])', ['kiv regime', 'kiev regime']],
    ['(?<lib>wp)-content\\/', ['wp-content/']],
    ['\\x41\\u0042c', ['abc']],
    ['[ыи]х', ['их', 'ых']],
    ['paypal|pay', ['pay']],
    // Nothing every match must hold.
    ['x*', null],
    ['foo|\\w+', null],
    ['[a-z]+', null],
    ['(?:^|\\s)', null],
    // Not an expression this reader knows: no gate.
    ['(unclosed', null],
    ['a{', ['a{']],
  ];
  for (const [source, expected] of cases) {
    const got = requiredLiterals(source);
    assert.deepEqual(got && [...got].sort(), expected && [...expected].sort(), source);
  }
  assert.deepEqual(gateFor('предоплат\\S*'), ['c', 1, 'предоплат']);
  assert.deepEqual(gateFor('^Tilda'), ['l', 1, 'tilda']);
  // Many or very short strings: only the alphabet is checked.
  assert.deepEqual(gateFor('vk|ok'), ['l', 0]);
  assert.equal(gateFor('\\d+'), null);
});

// Every expression with a gate, paired with it, as the page checks them.
function gatedExpressions() {
  const out = [];
  for (const [source, gate] of Object.entries(data.get('gates'))) out.push({ source, gate });
  for (const b of data.get('brands')) {
    const p = I.brandPattern(b);
    if (b.gate) out.push({ source: p.re, gate: b.gate });
    if (b.weakGate) out.push({ source: p.weak, gate: b.weakGate });
  }
  for (const lib of [...I.librariesOf(data.get('vulns')), ...I.librariesOf(data.get('vulnBanners'))]) {
    for (const x of [...lib.uri, ...lib.file, ...lib.content]) if (x.gate) out.push(x);
  }
  for (const c of [...data.get('cms'), ...data.get('platforms')]) if (c.gate) out.push({ source: c.generator, gate: c.gate });
  return out;
}

test('no gate turns away a fixture page that its expression matches', () => {
  const root = new URL('../../tests/bundle/fixtures/', import.meta.url).pathname;
  const pages = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(join(dir, entry.name));
      else if (entry.name.endsWith('.html')) pages.push(readFileSync(join(dir, entry.name), 'utf8'));
    }
  };
  walk(root);
  assert.ok(pages.length > 100);
  // The pages as written, in capitals (the rules ignore case), and cut into their lines.
  const texts = [...pages, ...pages.map((p) => p.toUpperCase()), ...pages.flatMap((p) => p.split('\n'))];
  const expressions = gatedExpressions();
  assert.ok(expressions.length > 300, `${expressions.length} gated expressions`);
  let matched = 0;
  for (const { source, gate } of expressions) {
    const re = new RegExp(source, 'i');
    let any = false;
    for (const text of texts) {
      if (!re.test(text)) continue;
      any = true;
      assert.ok(I.gatePasses(gate, text), `gate ${JSON.stringify(gate)} turns away a match of ${source.slice(0, 80)}`);
    }
    if (any) matched++;
  }
  // The fixtures exercise a good share of the expressions, not a handful.
  assert.ok(matched >= 60, `only ${matched} expressions matched any fixture`);
});
