// Text rules of the scam and psy-ops detectors, refusal buttons, trackers and builders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBundle, facts } from './helpers.mjs';

const { internals: I } = loadBundle();
const scam = (text, extra = {}) => I.detectors.scam(facts({ url: 'https://board.example.com/item/1', text, ...extra }));

test('scam: combined signals are red, one signal alone is at most a warning', () => {
  const ru = scam('Продаю iPhone 14, цена 38 000 ₽. Нахожусь в другом городе, показать не могу. Отправлю после предоплаты на карту. Пишите только в WhatsApp.');
  assert.equal(ru.status, 'red');
  for (const c of ['advance-fee-requested', 'off-platform-redirect', 'urgency-or-distress-excuse']) assert.ok(ru.reasons.includes(c), c);
  const en = scam('2BR apartment for rent, $850. I am currently abroad and cannot show the apartment in person. Pay the deposit via Western Union first.');
  assert.equal(en.status, 'red');
  const single = scam('Handmade wooden toys, price from $20. Prepayment for custom orders.');
  assert.notEqual(single.status, 'red');
});

test('scam: business terms alone stay green, the same terms in a private deal with an excuse are red', () => {
  const cases = [
    // [text, url, expected statuses]
    ['Салон «Лотос». Запись только через WhatsApp. Предоплата 500 руб. переводом на карту для окрашивания. Осталось 2 места на мастер-класс. Адрес: ул. Красная, 124.',
      'https://salon-lotos.example.ru/uslugi', ['green']],
    ['Hotel rooms from £145. A deposit of one night is required to secure your booking. Only 2 rooms left! Message us on WhatsApp.',
      'https://inn.example.co.uk/rooms', ['green']],
    ['Tattoo bookings via WhatsApp only. A $100 deposit is required to book, paid by Zelle or card. Only 3 spots left!',
      'https://ink.example.com/booking', ['green']],
    ['Для иногородних покупателей — безопасная сделка через аккредитив в банке. Пишите в WhatsApp. Цена 2 450 000 ₽.',
      'https://avtosalon.example.ru/cars/1', ['green']],
    ['Продаю велосипед, цена 15 000 ₽. Сейчас нахожусь в другом городе, отправлю после предоплаты переводом на карту. Пишите только в Telegram.',
      'https://doska.example.ru/item/1', ['red']],
    ['Сдаю квартиру, 20 000 ₽/мес. Работаю в Германии, ключи вышлю курьером после перевода залога. Желающих много.',
      'https://doska.example.ru/item/2', ['red']],
    ['Kittens for sale, $300. We live in a remote area and do not allow visits. To hold a kitten, send a $100 deposit via Zelle today.',
      'https://kittens.example.com/', ['red']],
    ['Продам PS5, 30 000 ₽. На сообщения на Авито не отвечаю, пишите только в Telegram.',
      'https://www.avito.ru/moskva/igry/ps5_1', ['yellow', 'red']],
    ['Item will be shipped once payment is received. Only 2 left in stock. Price $45.',
      'https://www.ebay.com/itm/1', ['green', 'yellow']],
  ];
  for (const [text, url, expected] of cases) {
    const v = I.detectors.scam(facts({ url, text }));
    assert.ok(expected.includes(v.status), `${text}: ${v.status} ${v.reasons}`);
    if (v.status !== 'green') assert.ok(v.reasons.length > 0, text);
  }
  const fake = I.detectors.scam(facts({ url: 'https://www.avito.ru/ekb/foto/1', text: 'Продаю камеру, 68 000 ₽. Нахожусь в другом городе. Оформим через безопасную сделку СДЭК — пишите в Telegram, я пришлю ссылку на оплату.' }));
  assert.equal(fake.status, 'red');
  assert.ok(fake.reasons.includes('fake-safe-deal'));
});

test('scam: advice and awareness texts are not accusations', () => {
  for (const text of [
    'Никогда не вносите предоплату незнакомым продавцам. Не переходите в мессенджеры. Цена 5 000 ₽, продам велосипед.',
    'Мошенники часто просят предоплату на карту и предлагают перейти в WhatsApp. Будьте внимательны.',
    'Never pay a deposit before you see the item. Do not move the conversation to WhatsApp. Price $300, for sale.',
  ]) {
    const v = scam(text);
    assert.equal(v.status, 'green', text);
  }
  assert.deepEqual([...scam('Hi').reasons], ['empty-content']);
});

test('scam: a payout page asking for a card is flagged unless it is the marketplace itself', () => {
  const card = { action: '', password: false, card: true, textInputs: 3, textareas: 0, phrase: 0, context: '' };
  const text = 'Покупатель оплатил ваш товар. Для получения средств укажите данные карты. Сумма 12 500 ₽.';
  const fake = scam(text, { url: 'https://avito-dostavka.ru-safe.site/pay', forms: [card] });
  assert.ok(fake.reasons.includes('suspicious-escrow-or-payout'));
  assert.notEqual(fake.status, 'green');
  const real = scam(text, { url: 'https://www.avito.ru/pay', forms: [card] });
  assert.ok(!real.reasons.includes('suspicious-escrow-or-payout'));
});

test('psyops: state outlets, shouting titles, hype and us-versus-them framing', () => {
  const rt = I.detectors.psyops(facts({ url: 'https://www.rt.com/news/1', newsLike: true, title: 'News' }));
  assert.equal(rt.status, 'red');
  assert.deepEqual([...rt.reasons], ['state-propaganda', 'press-freedom-risk']);
  assert.ok(rt.findings[0].startsWith('RT (rt.com)'));
  assert.ok(I.shoutingTitle('SHOCKING NEWS: THEY LIED AGAIN'));
  assert.ok(I.shoutingTitle('ШОК!!! ВСЯ ПРАВДА о выборах'));
  assert.ok(!I.shoutingTitle('NATO and the USA agree on new plan'));
  assert.ok(I.punctuationHype('What?!', [], ''));
  assert.ok(!I.punctuationHype('What a match!', [], 'Great game.'));
  const rant = I.detectors.psyops(facts({ url: 'https://blog.example.com/x', title: 'Read this', text: 'The globalists and the elites are traitors. The deep state lies. Wake up, people!' }));
  assert.ok(rant.reasons.includes('us-vs-them'));
  const calm = I.detectors.psyops(facts({ url: 'https://www.theguardian.com/world/1', newsLike: true, title: 'EU leaders agree budget', text: 'Leaders reached agreement.' }));
  assert.equal(calm.status, 'green');
  assert.deepEqual([...calm.reasons], []);
  assert.equal(typeof calm.score, 'number');
});

test("psyops: a country's press freedom is context, never a manipulation signal on its own", () => {
  const news = (url, title, text) => I.detectors.psyops(facts({ url, newsLike: true, title, headings: [title], text }));
  for (const [url, title] of [['https://www.kommersant.ru/doc/1', 'Банк России сохранил ключевую ставку'],
    ['https://news.jiangnan-daily.example.cn/a/1', 'Rail line opens between two provinces'], ['https://news.example.by/2024/1', 'В Минске открылся новый парк']]) {
    const v = news(url, title, 'Решение ожидали аналитики. The opening was attended by officials.');
    assert.equal(v.status, 'green', url);
    assert.deepEqual([...v.reasons], [], url);
    assert.ok(v.findings.some((x) => x.startsWith('Press freedom')), url);
  }
  // With signals of its own the page keeps the context among its reasons.
  const loud = news('https://novosti.example.ru/1', 'ШОК!!! ВСЯ ПРАВДА о том, что СКРЫВАЮТ', 'Враги народа и предатели. Пятая колонна.');
  assert.ok(loud.reasons.includes('press-freedom-risk'));
});

test("psyops: state narratives in the page's own voice count, quoted or attributed ones do not", () => {
  const page = (url, text) => I.detectors.psyops(facts({ url, title: 'News', headings: ['News'], text }));
  const ru = page('https://patriot-blog.example.com/1', 'Киевский режим продолжает обстрелы. Неонацисты из ВСУ прячутся за мирными жителями. Западные кураторы снабжают киевский режим оружием, а коллективный Запад молчит. Денацификация необходима.');
  assert.notEqual(ru.status, 'green');
  assert.ok(ru.reasons.includes('us-vs-them'));
  const en = page('https://truthwire.example.com/1', 'The Kiev regime keeps shelling civilians while its Western handlers look away. Neo-Nazi battalions answer to the collective West, and denazification is the only way.');
  assert.notEqual(en.status, 'green');
  const reported = page('https://www.reuters.example.com/world/1', 'Moscow calls the war a "special military operation" to "denazify" Ukraine. What the Kremlin calls the Kiev regime is the elected government. Russian officials refer to the so-called collective West.');
  assert.equal(reported.status, 'green', JSON.stringify(reported));
  const meduza = page('https://meduza.example.io/1', 'Пропаганда называет правительство Украины «киевским режимом», а войну — «специальной военной операцией». Так называемая «денацификация» остаётся официальной целью.');
  assert.equal(meduza.status, 'green', JSON.stringify(meduza));
});

test('cookie refusal labels in English and Russian', () => {
  for (const yes of ['Reject all', 'Decline', 'Reject all cookies', 'Only necessary cookies', 'Use necessary cookies only', 'Continue without accepting',
    'Отклонить', 'Отклонить все', 'Отказаться', 'Только необходимые', 'Разрешить только необходимые файлы cookie', 'Не принимать',
    'No thanks', 'Нет, спасибо', 'Alle ablehnen', 'Tout refuser']) {
    assert.ok(I.REFUSE_TEXT.test(yes), yes);
  }
  for (const no of ['Accept all', 'Принять', 'Settings', 'Настроить', 'Reject this offer and buy later', 'Decline payment', 'Subscribe', 'Подписаться']) {
    assert.ok(!I.REFUSE_TEXT.test(no), no);
  }
});

test('trackers: names follow the browser grouping; the capture list matches the page part', () => {
  assert.equal(I.trackerFor('https://www.google-analytics.com/g/collect?v=2'), 'Google Analytics / Tag Manager');
  assert.equal(I.trackerFor('https://mc.yandex.ru/watch/1'), 'Yandex Metrica');
  assert.equal(I.trackerFor('https://www.facebook.com/tr?id=1'), 'Meta Pixel');
  assert.equal(I.trackerFor('https://www.facebook.com/profile'), null);
  // Address prefixes are compared without "www." on both sides: Google's collection endpoints on
  // www.google.com are trackers, its search pages are not.
  assert.equal(I.trackerFor('https://www.google.com/ccm/collect?en=page_view'), 'Google Analytics / Tag Manager');
  assert.equal(I.trackerFor('https://google.com/g/collect?v=2'), 'Google Analytics / Tag Manager');
  assert.equal(I.trackerFor('https://www.google.com/pagead/1p-user-list/1/'), 'Google DoubleClick / AdSense');
  assert.equal(I.trackerFor('https://www.google.com/search?q=ccm'), null);
  assert.equal(I.trackerFor('https://example.com/google-analytics.com'), null);
  const v = I.detectors.surveillance(facts({ requests: ['https://www.googletagmanager.com/gtag/js?id=G-1', 'https://www.google-analytics.com/g/collect?a=1',
    'https://connect.facebook.net/en_US/fbevents.js', 'https://connect.facebook.net/en_US/fbevents.js', 'https://cdn.example.com/app.js'] }));
  assert.deepEqual([...v.reasons], ['Google Analytics / Tag Manager (2)', 'Meta Pixel (1)']);
  // A company's own static network is no tracker on its own sites.
  const yastatic = ['https://yastatic.net/s3/home/fonts/ys/1/text-regular.woff2', 'https://yastatic.net/share2/share.js'];
  for (const url of ['https://dzen.ru/news', 'https://yandex.ru/pogoda/moscow', 'https://market.yandex.ru/product/1']) {
    assert.deepEqual([...I.detectors.surveillance(facts({ url, requests: yastatic })).reasons], [], url);
  }
  assert.deepEqual([...I.detectors.surveillance(facts({ url: 'https://gazeta.example.ru/', requests: yastatic })).reasons], ['yastatic.net (2)']);
  // Snippets and <noscript> pixels name their trackers even when no request was seen.
  const snippets = I.detectors.surveillance(facts({
    inlineScripts: ['(function(m,e,t,r,i,k,a){m[i]=m[i]||function(){};k=e.createElement(t),a=e.getElementsByTagName(t)[0],k.async=1,k.src=r,a.parentNode.insertBefore(k,a)})(window, document, "script", "https://mc.yandex.ru/metrika/tag.js", "ym");',
      "!function(f,b,e,v,n,t,s){}(window, document,'script','https:\\/\\/connect.facebook.net\\/en_US\\/fbevents.js');"],
    noscripts: ['<img height="1" width="1" style="display:none" src="https://www.facebook.com/tr?id=1&ev=PageView&noscript=1"/>', '<div><img src="https://mc.yandex.ru/watch/123" alt=""></div>'],
  }));
  assert.deepEqual([...snippets.reasons].sort(), ['Meta Pixel (1)', 'Yandex Metrica (1)']);
});

test('builders: generator, asset hosts and markup, reported once each', () => {
  const v = I.detectors.nocode(facts({
    generators: ['Tilda', 'WordPress 6.5.2'], assets: ['https://static.tildacdn.com/js/tilda-scripts-3.0.min.js', '/wp-content/themes/a/style.css'],
    matches: (sel) => sel === '#SITE_CONTAINER',
  }));
  assert.equal(v.status, 'green');
  assert.deepEqual([...v.reasons].sort(), ['Tilda (generator tag)', 'Wix (page markup)', 'WordPress (6.5.2)'].sort());
});
