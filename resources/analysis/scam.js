    // ==========================================================================================
    // Scam
    // ==========================================================================================
    const MARKETPLACES = ['avito.ru', 'youla.ru', 'ozon.ru', 'wildberries.ru', 'ebay.com', 'ebay.co.uk', 'ebay.de', 'olx.ua',
      'olx.pl', 'olx.kz', 'olx.uz', 'craigslist.org', 'amazon.com', 'etsy.com', 'drom.ru', 'auto.ru', 'cian.ru', 'kufar.by',
      'megamarket.ru', 'sbermegamarket.ru', 'aliexpress.com', 'aliexpress.ru', 'market.yandex.ru', 'booking.com', 'airbnb.com',
      'gumtree.com', 'kleinanzeigen.de', 'vinted.com', 'mercari.com', 'offerup.com', 'facebook.com', 'farpost.ru', 'irr.ru'];
    // Each rule has a kind: "strong" money demands are what a fraud is for; "weak" ones (a deposit
    // to book, a prepayment line) are everyday business terms that only matter next to a strong one.
    const SCAM_RULES = {
      advance: [
        { id: 'en-prepay', kind: 'weak', weight: 0.15, re: /(?:advance|up-?front)\s+(?:payment|deposit)|prepayment|deposit\s+(?:is\s+|of\s+[^.]{0,30}\s+is\s+)?required|(?:a|the)\s+(?:\$\s?[\d,.]+\s+|\d+\s*%\s+)?(?:non-?refundable\s+|refundable\s+)?deposit|pay\s+(?:a\s+|the\s+)?(?:\w+\s+){0,2}(?:deposit|holding\s+fee|reservation\s+fee|booking\s+fee)/gi },
        { id: 'ru-prepay', kind: 'weak', weight: 0.15, re: /предоплат\S*|задат(?:ок|ка|ком)|залог\S*|внес(?:ите|ти)\s+(?:\S+\s+)?(?:депозит|аванс)/gi },
        // Money first, the goods, keys or animal sent afterwards by somebody who cannot be met.
        { id: 'en-before', kind: 'strong', weight: 0.4, re: /\b(?:once|after|when|as\s+soon\s+as)\s+(?:you(?:'ve|\s+have)?\s+)?(?:pay|paid|send|sent|transfer|wire)[^.]{0,80}\b(?:i|we)\s*(?:will|'ll|shall)\s+(?:\w+\s+)?(?:mail|send|ship|post|courier|deliver|fedex)|\b(?:keys?|item|car|vehicle|puppy|kitten|pet|parcel|package|phone)\b[^.]{0,60}\b(?:after|once|as\s+soon\s+as)\s+(?:you\s+|we\s+)?(?:receive\s+|get\s+|have\s+)?(?:the\s+|your\s+)?(?:pay|paid|payment|transfer|deposit|money)|send\s+(?:the\s+)?(?:money|payment|deposit)\s+first|to\s+(?:hold|reserve|secure)\s+(?:a|the|your|him|her|this)\s+(?:\w+\s+)?(?:kitten|puppy|pet|item|car|vehicle|apartment|flat|room|house)[^.]{0,60}(?:deposit|pay|send)|(?:deposit|pay)[^.]{0,40}\bto\s+(?:hold|reserve)\s+(?:a|the|your|him|her)\s+(?:\w+\s+)?(?:kitten|puppy|pet|item|car|vehicle|apartment|flat|house)|(?:rest|balance|remainder)[^.]{0,60}(?:paid|pay)\s+before\s+(?:shipping|delivery|dispatch)|refundable\s+if\s+you\s+(?:don't|do\s+not)\s+like/gi },
        { id: 'ru-before', kind: 'strong', weight: 0.4, re: /(?:вышлю|пришлю|отправлю|отправим|передам|передадим)[^.]{0,60}после\s+(?:\d+\s*%\s*)?(?:оплат\S*|перевод\S*|предоплат\S*|залог\S*|задат\S*|внесени\S*)|после\s+(?:перевода|оплаты|внесения)\s+(?:\S+\s+)?(?:залога|предоплаты|задатка)[^.]{0,40}(?:вышлю|пришлю|отправлю)|(?:чтобы|для\s+того\s+чтобы)\s+забронировать\s+(?:щенка|котёнка|котенка|товар|машину|авто\S*|квартиру|телефон)[^.]{0,60}(?:переведите|внесите|оплатите)|бронь\s+(?:держу|сохраню)[^.]{0,60}(?:внес|оплат|перевед)|(?:остальное|оставшуюся\s+сумму|оплату\s+перевозки)[^.]{0,40}перед\s+отправкой/gi },
        // Fees to receive a prize, a payout, a job or a parcel.
        { id: 'en-fee', kind: 'strong', weight: 0.45, re: /(?:release|clearance|processing|transfer|activation|unlock|customs|delivery|insurance|tax)\s+fee\s+(?:to|for|before|in\s+order\s+to)\s+(?:release|receive|claim|get|unlock|withdraw|transfer|deliver)|pay\s+(?:the\s+)?(?:fee|tax|charges?)\s+(?:to|before)\s+(?:release|receive|claim|withdraw)/gi },
        { id: 'en-job-fee', kind: 'strong', weight: 0.45, re: /(?:registration|training|starter[\s-]+kit|onboarding|application|background[\s-]+check|equipment|uniform|certification|activation)\s+(?:fee|charge)|pay\s+(?:a\s+|the\s+)?(?:one-?time\s+)?(?:\$\s?[\d,.]+\s+)?(?:fee|charge)\s+(?:for|to)\s+(?:your\s+|the\s+)?(?:starter|training|kit|registration|equipment|access|start)/gi },
        { id: 'en-channel', kind: 'strong', weight: 0.4, re: /(?:pay|payment|send|transfer|deposit)\b[^.]{0,60}?\b(?:via|by|with|in|through|using)\s+(?:\w+\s+)?(?:western\s+union|moneygram|(?:itunes|apple|steam|google\s+play|amazon|ebay|razer|vanilla|target|walmart)\s+gift\s*cards?|gift\s*card\s+(?:codes?|pins?|numbers?)|itunes\s+cards?|steam\s+cards?|bitcoin|btc|usdt|crypto(?:currency)?)/gi },
        // Person-to-person transfers: normal for a small business, a risk in a private deal.
        { id: 'en-p2p', kind: 'private', weight: 0.35, re: /(?:pay|payment|send|transfer|deposit)\b[^.]{0,60}?\b(?:via|by|with|in|through|using)\s+(?:\w+\s+)?(?:zelle|cash\s*app|venmo|wire\s+transfer)/gi },
        { id: 'en-delivery', kind: 'strong', weight: 0.4, re: /pay\s+(?:a\s+|the\s+)?(?:small\s+)?(?:shipping|delivery|redelivery|customs|clearance|storage|handling)\s+(?:fee|charge|cost)|(?:parcel|package|shipment)\s+(?:is\s+)?(?:on\s+hold|held|awaiting\s+payment)/gi },
        { id: 'en-419', kind: 'strong', weight: 0.45, re: /(?:inheritance|unclaimed\s+(?:fund|estate)|next\s+of\s+kin|beneficiary\s+of|lottery\s+(?:winner|prize)|you\s+(?:have\s+)?(?:won|been\s+selected)|compensation\s+fund|double\s+your\s+(?:bitcoin|btc|eth|crypto|money)|send\s+[\d.,]+\s*(?:btc|eth|usdt|bnb|sol|bitcoin|ethereum)\b[^.]{0,60}\b(?:receive|get)\b)/gi },
        { id: 'ru-fee', kind: 'strong', weight: 0.45, re: /(?:комисси\S*|налог\S*|пошлин\S*|страхов\S*\s+(?:взнос|платёж|платеж)|плат\S*\s+за\s+(?:активаци|разблокировк|вывод))\S*\s+(?:за|для|чтобы)\s+(?:получени|вывод|зачислени|перевод|разблокировк|получить|вывести)\S*|для\s+(?:получения|вывода|зачисления)\s+(?:выигрыша|приза|компенсации|средств|выплаты)\s+(?:необходимо|нужно|требуется)\s+(?:оплатить|внести|перевести)/gi },
        { id: 'ru-job-fee', kind: 'strong', weight: 0.45, re: /(?:оплатить|оплатите|внести|внесите)\s+(?:\S+\s+){0,2}(?:обучени\S*|доступ\S*|регистраци\S*|страховк\S*|взнос\S*|форм[уы]|термосумк\S*|оформлени\S*|униформ\S*|медкнижк\S*|пропуск\S*|материал\S*|заявк\S*)|для\s+(?:трудоустройства|начала\s+работы|доступа\s+к\s+заданиям)\S*\s+(?:необходимо\s+|нужно\s+|требуется\s+)?(?:оплатить|внести|перевести)/gi },
        { id: 'ru-card', kind: 'private', weight: 0.35, re: /(?:переве(?:дите|сти)|перевод\S*|оплат\S*|предоплат\S*|залог\S*|задат\S*)\s+(?:\S+\s+){0,4}на\s+(?:мою\s+|личную\s+|мою\s+личную\s+)?карт[уы]/gi },
        { id: 'ru-delivery', kind: 'strong', weight: 0.4, re: /оплатите\s+(?:\S+\s+)?(?:доставк\S*|пошлин\S*|таможенн\S*|хранени\S*|страховк\S*|перевозк\S*)|посылк\S*\s+(?:ожидает\s+оплаты|задержан\S*|будет\s+возвращен\S*)/gi },
        { id: 'ru-prize', kind: 'strong', weight: 0.4, re: /вы\s+(?:выиграли|стали\s+победител\S*|получили\s+(?:приз|выплату))|вам\s+(?:положена|начислена|одобрена)\s+(?:компенсаци\S*|выплат\S*)|гарантированн\S*\s+доход\S*|удвои\S*\s+(?:биткоин|деньги|вложени)/gi },
      ],
      offPlatform: [
        { id: 'en-chat-only', kind: 'only', re: /(?:whats\s?app|telegram|signal|viber)\s+only|only\s+(?:on\s+|via\s+)?(?:whats\s?app|telegram|signal|viber)|(?:don't|do\s+not|won't)\s+(?:check|answer|reply)[^.]{0,30}(?:here|messages|e-?mail)/gi },
        { id: 'en-chat', kind: 'plain', re: /(?:contact|text|message|reach|write|call)\s+(?:me|us)\s+(?:only\s+)?(?:on|via|at|through|in)\s+(?:whats\s?app|telegram|signal|viber|wechat|kik)|(?:whats\s?app|telegram)\s+only|continue\s+(?:the\s+)?(?:conversation|chat)\s+(?:on|in)\s+(?:whats\s?app|telegram)|(?:add|message)\s+me\s+on\s+(?:whats\s?app|telegram)|(?:e-?mail)\s+me\s+(?:at|on|directly)/gi },
        { id: 'ru-chat-only', kind: 'only', re: /только\s+(?:в|во|через)\s+(?:whats\s?app|ватс\s?ап|вотс\s?ап|вацап|телеграм\S*|телегу|тг|telegram|viber|вайбер\S*)|здесь\s+(?:не\s+отвечаю|отвечаю\s+редко|редко\s+отвечаю)|на\s+сообщения\s+(?:здесь|на\s+сайте)\s+не\s+отвечаю|на\s+сообщения\s+(?:на|в)\s+\S+\s+не\s+отвечаю|пишите\s+только\s+(?:в|во|на)\s+\S+/gi },
        { id: 'ru-chat', kind: 'plain', re: /(?:пиши(?:те)?|напиши(?:те)?|свяжитесь|звоните|общение|связь|отвечаю)\s+(?:мне\s+|со\s+мной\s+)?(?:только\s+)?(?:в|во|через)\s+(?:whats\s?app|ватс\s?ап|вотс\s?ап|вацап|телеграм\S*|телегу|тг|telegram|viber|вайбер\S*|личк\S*)|(?:whats\s?app|ватсап|вотсап|телеграм|viber|вайбер)\s*[:\-–—]?\s*\+?[78]\s?[\d\s()\-]{9,}/gi },
      ],
      payout: [
        { id: 'en-payout', kind: 'strong', weight: 0.45, re: /(?:receive|claim|get|withdraw|accept)\s+(?:your\s+|the\s+)?(?:payment|money|funds|payout|refund|compensation|winnings|transfer)\b[^.]{0,60}\b(?:card|account)|buyer\s+has\s+(?:already\s+)?paid|payment\s+(?:is\s+)?(?:on\s+hold|reserved|pending)\s+until|confirm\s+(?:the\s+)?receipt\s+of\s+(?:funds|payment|money)/gi },
        // A platform said to hold the money of a deal made outside it.
        { id: 'en-escrow', kind: 'strong', weight: 0.4, re: /(?:ebay|amazon|paypal|google|craigslist|facebook|airbnb)\s+(?:will\s+)?(?:handle|hold|protect|process|secure)\S*\s+(?:the\s+)?(?:transaction|payment|funds|deal)|(?:buyer|vehicle|purchase)\s+protection\s+program/gi },
        { id: 'ru-payout', kind: 'strong', weight: 0.45, re: /(?:получ(?:ить|ения|ите)|зачислени\S*|вывод\S*)\s+(?:денег|деньги|средств\S*|оплат\S*|перевод\S*|выплат\S*|компенсаци\S*)|покупатель\s+(?:уже\s+)?оплатил|(?:деньги|средства|оплата)\s+(?:зарезервирован\S*|заморожен\S*|поступ\S*\s+после)|подтвердите\s+получение\s+(?:средств|денег|оплаты|перевода)/gi },
      ],
      // A "safe deal" or delivery payment arranged by the other party through a link of theirs.
      safeDeal: [
        { id: 'ru-safe-deal', kind: 'strong', weight: 0.45, re: /безопасн\S*\s+сделк\S*[^.]{0,100}(?:ссылк\S*|пришлю|отправлю|скину|оформлю)|(?:пришлю|отправлю|скину|сброшу)\s+(?:вам\s+|тебе\s+)?ссылк\S*\s+(?:на\s+)?(?:оплат\S*|безопасн\S*|доставк\S*|сделк\S*)|(?:оформим|оформлю)\s+(?:через\s+)?(?:безопасн\S*\s+сделк\S*|доставк\S*)\s+(?:авито|юл[аы]|сдэк\S*|cdek|boxberry|почт\S*|dpd)/gi },
        { id: 'en-safe-deal', kind: 'strong', weight: 0.45, re: /(?:i(?:'ll|\s+will)|we(?:'ll|\s+will))\s+send\s+you\s+(?:a\s+|the\s+)?(?:secure\s+|safe\s+)?(?:payment|checkout|invoice|escrow|delivery)\s+link|(?:shipping|delivery|courier|pet\s+delivery)\s+(?:company|service|agency)\s+(?:will\s+)?(?:hold|collect|receive|keep)\s+(?:the\s+|your\s+)?(?:payment|money|funds)/gi },
      ],
      urgency: [
        { id: 'en-distress', kind: 'distance', weight: 0.25, re: /i\s*(?:'m|am)\s+(?:currently\s+)?(?:abroad|overseas|deployed|offshore|out\s+of\s+(?:the\s+)?(?:country|town)|on\s+(?:a\s+)?(?:ship|rig|mission)|at\s+sea)|(?:military|army)\s+(?:deployment|base|service)|oil\s+rig|can(?:'t|not)\s+(?:meet|show)\s+(?:you\s+)?(?:(?:the|it|him|her)\s+)?(?:in\s+person|(?:car|apartment|item|flat|house|puppy|kitten|place|property|room|home|vehicle)\b)|(?:sick|ill|dying)\s+(?:mother|father|child|son|daughter|wife|husband)|hospital\s+bills?|leaving\s+the\s+country|(?:relocated|moved|transferred)\s+(?:to\s+[a-z]+\s+)?(?:for|with)\s+(?:work|my\s+job|the\s+army)|live\s+in\s+a\s+remote\s+area|(?:do\s+not|don't)\s+(?:allow|accept)\s+visits|no\s+visits/gi },
        { id: 'ru-distress', kind: 'distance', weight: 0.25, re: /(?:нахожусь|я)\s+(?:сейчас\s+)?(?:за\s+границей|в\s+командировке|в\s+другом\s+городе|на\s+вахте|в\s+рейсе|в\s+армии|на\s+сво)|уезжаю\s+(?:за\s+границу|из\s+страны|срочно)|(?:показать|встретиться)\s+(?:лично\s+)?не\s+(?:могу|смогу|получится)|(?:не\s+могу|не\s+смогу)\s+(?:показать|встретиться)|(?:болеет|больна|болен|в\s+больнице)\s+(?:мама|мать|ребёнок|ребенок|сын|дочь|муж|жена)|(?:деньги|средства)\s+(?:нужны\s+)?на\s+(?:лечение|операцию)|(?:работаю|живу|нахожусь)\s+(?:сейчас\s+)?(?:в|во|на)\s+(?:германии|турции|польше|израиле|сша|америке|европе|китае|дубае|оаэ|казахстане|грузии|испании|италии|финляндии|норвегии|англии|канаде|севере|вахте)|(?:приехать\s+)?посмотреть\s+(?:лично\s+)?не\s+(?:получится|выйдет|смогу)/gi },
        { id: 'en-urgent', kind: 'pressure', weight: 0.15, re: /urgent(?:ly)?\s+(?:sale|need|request)|must\s+sell\s+(?:today|quickly|asap|this\s+week)|(?:offer|deal)\s+(?:expires|ends)\s+(?:today|tonight|in\s+\d+\s+(?:minutes|hours))|act\s+(?:now|fast|immediately)|only\s+\d+\s+(?:spots?|places?|seats?)\s+left|many\s+(?:other\s+)?(?:buyers|people)\s+(?:are\s+)?interested/gi },
        { id: 'ru-urgent', kind: 'pressure', weight: 0.15, re: /срочн\S*\s+(?:продаж\S*|продаю|продам|нужны\s+деньги)|только\s+сегодня|ссылка\s+действительна\s+\d+|в\s+течение\s+\d+\s+(?:минут|час)\S*|осталось\s+\d+\s+(?:мест|штук|час)|много\s+(?:желающих|покупателей)|кто\s+первый\s+(?:оплатит|внесёт|внесет)/gi },
        { id: 'en-first-pay', kind: 'pressure', weight: 0.2, re: /first\s+come,?\s+first\s+served|(?:send|pay)\s+(?:the\s+)?(?:deposit|payment)\s+today|(?:several|many|other)\s+(?:other\s+)?(?:people|buyers|families)\s+(?:are\s+)?interested|go\s+fast/gi },
        { id: 'ru-first-pay', kind: 'pressure', weight: 0.2, re: /желающих\s+много|кто\s+первый\s+(?:внес|оплат|перевед)\S*|разбирают\s+быстро|бронь\s+держу\s+только/gi },
      ],
    };
    const PRICE = /[$€£₽]\s?\d|\d\s?(?:₽|руб|р\.|usd|eur|\$|€|£|грн|тенге|₸)/i;
    // A private person's listing (not a shop's or a company's page).
    const PRIVATE_LISTING = /(?:^|[^a-zа-яё])(?:продам|продаю|продаётся|продается|сдаю|сдам|отдам|частное\s+лицо|собственник\S*|от\s+собственника|for\s+sale\s+by\s+owner|selling\s+my|i(?:'m|\s+am)\s+selling|posted\s+\d+\s+(?:days?|hours?)\s+ago|ad\s+#\d+)(?![a-zа-яё])/i;
    // Escrow a buyer can check independently: a bank's letter of credit, escrow accounts, escrow.com.
    const GENUINE_ESCROW = /аккредитив|эскроу|escrow\.com|ячейк\S*\s+банк|через\s+нотариус/i;
    const CHAT_HOSTS = ['wa.me', 'api.whatsapp.com', 'chat.whatsapp.com', 't.me', 'telegram.me', 'telegram.dog', 'signal.me', 'viber.click', 'invite.viber.com'];

    function detectScam(f) {
      const text = f.text;
      // (Only a short text can be empty of content; collapsing a long one costs real time.)
      if (text.length < 2000 && text.replace(/\s+/g, '').length < 40) return verdict('green', 0, ['empty-content']);
      const host = hostOf(f.url);
      const onMarketplace = onAnyOf(host, MARKETPLACES);
      const sample = (f.title + '\n' + text).slice(0, 50000);
      const gated = (re) => passes(gateOf(re.source), textForm(sample)) && re.test(sample);
      const listing = onMarketplace || (gated(PRIVATE_LISTING) && PRICE.test(sample));
      const match = (rules) => matchRules(sample, rules, { awareness: true });

      // Money asked for: strong demands and everyday deposit terms.
      const chat = match(SCAM_RULES.offPlatform);
      const insisting = chat.some((h) => /-only$/.test(h.id));
      const advance = match(SCAM_RULES.advance);
      // A transfer to a person's card or wallet is a risk in a private deal, not in a shop's terms;
      // paying before the item is sent is how a marketplace's own checkout works, until the seller
      // takes the deal off it.
      const strongKind = (h) => {
        const kind = SCAM_RULES.advance.find((r) => r.id === h.id).kind;
        if (kind === 'private') return listing;
        if (/-before$/.test(h.id) && onMarketplace) return insisting;
        return kind === 'strong';
      };
      const strongAdvance = advance.filter(strongKind);
      const weakAdvance = advance.length > strongAdvance.length;
      // The marketplace's own payout pages are real; elsewhere a payout asking for a card is not.
      const payout = onMarketplace ? [] : match(SCAM_RULES.payout);
      const cardField = f.forms.some((x) => x.card);
      const safeDeal = gated(GENUINE_ESCROW) ? [] : match(SCAM_RULES.safeDeal);

      // Moving the conversation to a messenger: insisting on it, or merely offering one.
      // One search over all the addresses tells whether any link is worth a closer look.
      const hrefs = f.links.map((l) => l.href).join('\n');
      const anyChat = /wa\.me|whatsapp|t\.me|telegram|signal\.me|viber|(?:^|\n)tg:/i.test(hrefs);
      const chatLinks = !anyChat ? [] : f.links.filter((l) => {
        if (!/wa\.me|whatsapp|t\.me|telegram|signal\.me|viber|^tg:/i.test(l.href)) return false;
        if (/^(?:whatsapp|viber|tg):/i.test(l.href)) return true;
        const h = hostOf(l.href);
        return onAnyOf(h, CHAT_HOSTS);
      });
      const offered = insisting || chat.length > 0 || chatLinks.length > 0;

      const urgency = match(SCAM_RULES.urgency);
      const kindOf = (h) => SCAM_RULES.urgency.find((r) => r.id === h.id).kind;
      const distance = urgency.filter((h) => kindOf(h) === 'distance');
      const pressure = urgency.filter((h) => kindOf(h) === 'pressure');

      const strongIds = new Set([...strongAdvance, ...payout, ...safeDeal].map((h) => h.id));
      const categories = [];
      const cat = (code, weight, extra = 0) => { if (weight > 0) categories.push({ code, weight: Math.min(0.7, weight + extra) }); };
      const top = (hits) => (hits.length ? Math.max(...hits.map((h) => h.weight)) : 0);
      const repeats = (hits) => 0.05 * Math.max(0, hits.reduce((n, h) => n + h.count, 0) - 1);
      cat('advance-fee-requested', strongAdvance.length ? top(strongAdvance) : weakAdvance ? 0.15 : 0, strongAdvance.length ? repeats(strongAdvance) : 0);
      cat('suspicious-escrow-or-payout', top(payout), payout.length && cardField ? 0.2 : 0);
      cat('fake-safe-deal', top(safeDeal));
      // Insisting on a messenger takes a private deal out of the platform's protection; a business
      // that books through WhatsApp does not.
      cat('off-platform-redirect', insisting ? (listing ? 0.35 : 0.1) : offered ? (listing ? 0.1 : 0.05) : 0);
      cat('urgency-or-distress-excuse', Math.max(top(distance), top(pressure)), distance.length && pressure.length ? 0.1 : 0);

      categories.sort((a, b) => b.weight - a.weight);
      let score = combine(categories.map((c) => c.weight));
      // A demand for money together with an excuse, a messenger, a deadline or a second demand is
      // what fraud looks like; each of those alone is ordinary.
      const partners = (distance.length ? 1 : 0) + (pressure.length ? 1 : 0) + (offered ? 1 : 0) + (cardField && payout.length ? 1 : 0) +
        (strongIds.size >= 2 ? 1 : 0);
      if (strongIds.size) {
        if (partners) score = Math.min(1, score + 0.12 * Math.min(3, partners));
        else score = Math.min(score, 0.55);
      } else if (listing && insisting) {
        // A private listing whose seller will only talk elsewhere: a warning.
        score = Math.min(Math.max(score, 0.35) + (distance.length ? 0.1 : 0), 0.55);
      } else {
        score = Math.min(score, distance.length && listing ? 0.35 : 0.25);
      }
      const status = lightFor(score, 0.6, 0.3);
      // A green verdict lists nothing: the everyday terms it saw are not findings.
      return verdict(status, score, status === 'green' ? [] : categories.map((c) => c.code));
    }
