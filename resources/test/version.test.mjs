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

test('versions named only by a CDN path are matched like any other', () => {
  const table = [
    ['https://cdn.jsdelivr.net/npm/jquery@3.4.1/dist/jquery.min.js', 'jQuery 3.4.1'],
    ['https://unpkg.com/lodash@4.17.15/lodash.js', 'Lodash 4.17.15'],
    ['https://cdnjs.cloudflare.com/ajax/libs/moment.js/2.18.1/moment.min.js', 'Moment.js 2.18.1'],
    ['https://cdn.jsdelivr.net/npm/handlebars@4.0.11/dist/handlebars.min.js', 'Handlebars 4.0.11'],
    ['https://cdnjs.cloudflare.com/ajax/libs/jqueryui/1.11.4/jquery-ui.min.js', 'jQuery UI 1.11.4'],
    ['https://stackpath.bootstrapcdn.com/bootstrap/3.3.7/js/bootstrap.min.js', 'Bootstrap 3.3.7'],
    ['https://cdn.jsdelivr.net/npm/angular@1.6.9/angular.min.js', 'AngularJS 1.6.9'],
    ['https://unpkg.com/dompurify@2.0.7/dist/purify.min.js', 'DOMPurify 2.0.7'],
  ];
  for (const [src, want] of table) {
    const libs = I.detectLibraries(facts({ scripts: [src] })).map((l) => `${l.lib.name} ${l.version}`);
    assert.ok(libs.includes(want), `${src}: ${libs}`);
    assert.notEqual(I.detectors.cyberrisks(facts({ scripts: [src] })).status, 'green', src);
  }
  // A range names no version; a current release is clean.
  for (const src of ['https://cdn.jsdelivr.net/npm/jquery@3/dist/jquery.min.js', 'https://cdn.jsdelivr.net/npm/jquery@latest/dist/jquery.min.js',
    'https://cdn.jsdelivr.net/npm/jquery@3.7.1/dist/jquery.min.js', 'https://unpkg.com/dompurify@3.2.6/dist/purify.min.js']) {
    assert.equal(I.detectors.cyberrisks(facts({ scripts: [src] })).status, 'green', src);
  }
});

test('versions in data blocks or page text are never findings', () => {
  const page = facts({
    text: 'Upgrade from jQuery 1.8.3 and WordPress 4.9 today. Joomla 3.10 reached its end of life.',
    inlineScripts: ['{"@type":"Article","articleBody":"/*! jQuery v1.8.3 */ WordPress 4.9.8"}'], inlineCode: [],
    links: [{ href: 'https://code.jquery.com/jquery-1.8.3.min.js', text: 'jquery-1.8.3.min.js' }],
  });
  const v = I.detectors.cyberrisks(page);
  assert.equal(v.status, 'green');
  assert.deepEqual([...v.findings], []);
});

test('CMS releases past their end of life are red, from the generator tag or their assets', () => {
  const table = [
    [{ generators: ['WordPress 4.9.8'] }, 'cms-outdated:WordPress 4.9.8'],
    [{ generators: ['Joomla! 3.9.27 - Open Source Content Management'] }, 'cms-outdated:Joomla 3.9.27'],
    [{ generators: ['Drupal 7 (https://www.drupal.org)'] }, 'cms-outdated:Drupal 7'],
    [{ assets: ['https://blog.example.com/wp-includes/js/wp-emoji-release.min.js?ver=5.2.4', '/wp-includes/js/jquery/jquery.js?ver=1.12.4-wp'] }, 'cms-outdated:WordPress 5.2.4'],
    [{ assets: ['/wp-includes/css/dist/block-library/style.min.css?ver=5.8.1'] }, 'cms-outdated:WordPress 5.8.1'],
    [{ assets: ['/media/jui/js/jquery.min.js?abc', '/templates/protostar/css/template.css'] }, 'cms-outdated:Joomla 3.x'],
    [{ assets: ['/misc/drupal.js?q1w2e3', '/sites/all/themes/bartik/style.css'] }, 'cms-outdated:Drupal 7'],
    [{ inlineScripts: ['jQuery.extend(Drupal.settings, {"basePath":"\\/"});'] }, 'cms-outdated:Drupal 7'],
  ];
  for (const [partial, want] of table) {
    const v = I.detectors.cyberrisks(facts(partial));
    assert.deepEqual([...v.findings], [want], JSON.stringify(partial));
    assert.equal(v.status, 'red', want);
  }
  // Current releases, and a jQuery bundled by WordPress, are not outdated CMS releases.
  for (const partial of [{ generators: ['WordPress 6.5.2'] }, { assets: ['/wp-includes/js/wp-emoji-release.min.js?ver=6.6.1', '/wp-includes/js/jquery/jquery.min.js?ver=3.7.1'] },
    { assets: ['/core/misc/drupal.js?v=10.2.4'] }, { generators: ['Joomla! - Open Source Content Management'], assets: ['/media/system/js/core.min.js?5.1'] }]) {
    assert.equal(I.detectors.cyberrisks(facts(partial)).status, 'green', JSON.stringify(partial));
  }
});

test('outdated CMS from the generator tag, and plain HTTP', () => {
  const wp = I.detectors.cyberrisks(facts({ generators: ['WordPress 4.9.8'] }));
  assert.deepEqual([...wp.findings], ['cms-outdated:WordPress 4.9.8']);
  assert.equal(I.detectors.cyberrisks(facts({ generators: ['WordPress 6.5.2'] })).status, 'green');
  assert.deepEqual([...I.detectors.cyberrisks(facts({ url: 'http://example.net/' })).findings], ['insecure-http']);
  assert.equal(I.detectors.cyberrisks(facts({ url: 'http://127.0.0.1:8080/' })).status, 'green');
});
