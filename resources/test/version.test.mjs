// Version order and the vulnerability table generated from the Retire.js data.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBundle, facts } from './helpers.mjs';

const { internals: I } = loadBundle();

test('versions compare like Retire.js: pre-releases before releases, numbers numerically', () => {
  const table = [
    ['1.9.0b1', '1.9.0', -1], ['3.0.0-rc.1', '3.0.0', -1], ['3.0.0-beta1', '3.0.0-rc.1', -1], ['1.12.4', '1.12.0', 1],
    ['1.12', '1.12.0', 0], ['2.0.0', '10.0.0', -1], ['1.10.2', '1.9.1', 1], ['4.17.21', '4.17.21', 0], ['1.0.0.1', '1.0.0', 1],
  ];
  for (const [a, b, want] of table) {
    assert.equal(Math.sign(I.compareVersions(a, b)), want, `${a} vs ${b}`);
    assert.equal(Math.sign(I.compareVersions(b, a)), 0 - want || 0, `${b} vs ${a}`);
  }
  assert.ok(I.inRange('1.12.4', '1.2.0', '3.5.0'));
  assert.ok(!I.inRange('3.5.0', '1.2.0', '3.5.0'));
  assert.ok(I.inRange('0.9', '', '1.6.3'));
});

test('libraries are found in script addresses, file banners and page globals', () => {
  const libs = I.detectLibraries(facts({
    scripts: ['https://code.jquery.com/jquery-1.12.4.min.js', 'https://cdnjs.cloudflare.com/ajax/libs/lodash.js/4.17.11/lodash.min.js',
      'https://ajax.googleapis.com/ajax/libs/angularjs/1.5.8/angular.min.js'],
    inlineScripts: ['/*! jQuery v1.8.3 jquery.com | jquery.org/license */'],
    globals: { 'moment.js': '2.19.1' },
  })).map((l) => `${l.lib.name} ${l.version}`);
  for (const want of ['jQuery 1.12.4', 'Lodash 4.17.11', 'AngularJS 1.5.8', 'jQuery 1.8.3', 'Moment.js 2.19.1']) {
    assert.ok(libs.includes(want), `${want} not in ${libs}`);
  }
});

test('jQuery 1.12.4 is a medium-severity warning naming its CVEs; current releases are clean', () => {
  const old = I.detectors.cyberrisks(facts({ scripts: ['https://code.jquery.com/jquery-1.12.4.min.js'] }));
  assert.equal(old.status, 'yellow');
  assert.match(old.reasons[0], /^jQuery 1\.12\.4 has \d+ known vulnerabilities \(CVE-/);
  assert.match(old.reasons[0], /CVE-2019-11358/);
  assert.match(old.findings[0], /^lib-vulnerability:jQuery 1\.12\.4 \(/);
  const current = I.detectors.cyberrisks(facts({ scripts: ['https://code.jquery.com/jquery-3.7.1.min.js'] }));
  assert.equal(current.status, 'green');
  assert.deepEqual([...current.findings], []);
  const high = I.detectors.cyberrisks(facts({ scripts: ['https://cdnjs.cloudflare.com/ajax/libs/lodash.js/4.17.11/lodash.min.js'] }));
  assert.equal(high.status, 'red');
});

test('outdated CMS from the generator tag, and plain HTTP', () => {
  const wp = I.detectors.cyberrisks(facts({ generators: ['WordPress 4.9.8'] }));
  assert.deepEqual([...wp.findings], ['cms-outdated:WordPress 4.9.8']);
  assert.equal(I.detectors.cyberrisks(facts({ generators: ['WordPress 6.5.2'] })).status, 'green');
  assert.deepEqual([...I.detectors.cyberrisks(facts({ url: 'http://example.net/' })).findings], ['insecure-http']);
  assert.equal(I.detectors.cyberrisks(facts({ url: 'http://127.0.0.1:8080/' })).status, 'green');
});
