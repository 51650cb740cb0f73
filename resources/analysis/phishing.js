    // ==========================================================================================
    // Phishing
    // ==========================================================================================
    // Folded names of the trusted e-mail services (the label of each registrable domain), each
    // worked out when first needed: there are hundreds of them.
    const trustedFolds = new Map();
    function trustedLabel(domain) {
      let t = trustedFolds.get(domain);
      if (!t) {
        const label = splitHost(domain).label;
        t = { label, skel: skeleton(label) };
        trustedFolds.set(domain, t);
      }
      return t;
    }
    // Whether a trusted domain's folded name could be `skel`: its name is one of its labels.
    // Folding shortens a plain ASCII label only by its hyphens and its letter pairs that fold to
    // "rn", "vv" or "cl" (one letter each); a label without them folds letter by letter, which is
    // compared here directly. Only the few names this leaves are folded in full.
    const SHRINKING_PAIRS = new Set(['rn', 'vv', 'cl']);
    const folded = (ch) => CONFUSABLE[ch] || ch;
    function mayFoldTo(domain, skel) {
      if (!/^[\x00-\x7f]*$/.test(domain)) return true;
      for (const label of domain.toLowerCase().split('.')) {
        if (label.length < skel.length) continue;
        const shrink = shrinkOf(label);
        if (shrink > 0 ? label.length - shrink <= skel.length : label.length === skel.length && foldsTo(label, skel)) return true;
      }
      return false;
    }
    // How much folding can shorten a plain ASCII label at most: its hyphens and shrinking pairs.
    function shrinkOf(label) {
      let shrink = 0;
      for (let i = 0; i < label.length; i++) {
        if (label[i] === '-') shrink++;
        else if (i + 1 < label.length && SHRINKING_PAIRS.has(folded(label[i]) + folded(label[i + 1]))) shrink++;
      }
      return shrink;
    }
    // Whether a label as long as `skel` folds letter by letter to it.
    function foldsTo(label, skel) {
      for (let i = 0; i < skel.length; i++) if (folded(label[i]) !== skel[i]) return false;
      return true;
    }

    const ABUSED_TLDS = new Set(('tk ml ga cf gq top xyz icu buzz cyou sbs cfd bond rest click link zip mov monster quest lol ' +
      'fun space website site online live shop store club work support help country kim loan men review cam bar beauty hair ' +
      'makeup skin boats autos yachts motorcycles mom pics wang win bid trade date party racing download stream ru.com').split(' '));
    // Hosting and tunnelling services where anyone can publish a page under the service's name.
    const FREE_HOSTS = ['000webhostapp.com', 'weebly.com', 'wixsite.com', 'web.app', 'firebaseapp.com', 'netlify.app', 'vercel.app',
      'pages.dev', 'workers.dev', 'github.io', 'gitlab.io', 'glitch.me', 'repl.co', 'replit.app', 'herokuapp.com', 'ngrok.io',
      'ngrok-free.app', 'ngrok.app', 'trycloudflare.com', 'duckdns.org', 'blogspot.com', 'sites.google.com', 'godaddysites.com',
      'webflow.io', 'square.site', 'framer.app', 'r2.dev', 'ipfs.io', 'dweb.link', 'surge.sh', 'azurewebsites.net',
      'onrender.com', 'fly.dev', 'tilda.ws', 'forms.app', 'jotform.com', 'typedream.app', 'wcomhost.com', 'mybluehost.me'];
    const EXFIL = /api\.telegram\.org\/bot|discord(?:app)?\.com\/api\/webhooks|formsubmit\.co|submit-form\.com|getform\.io|formspree\.io|script\.google\.com\/macros|hooks\.slack\.com|webhook\.site|pipedream\.net|ipapi\.co\/json|api\.ipify\.org/i;
    const URL_KEYWORDS = ['login', 'signin', 'sign-in', 'logon', 'verify', 'verification', 'secure', 'security', 'account',
      'update', 'confirm', 'unlock', 'suspend', 'restore', 'recover', 'billing', 'webscr', 'wallet', 'authenticate',
      'validation', 'authorize', 'password', 'vhod', 'lichnyi-kabinet', 'kabinet', 'support', 'helpdesk', 'refund', 'payment'];
    // Identity and payment services a site's own form may rightly post to.
    const SSO_DOMAINS = ['okta.com', 'oktapreview.com', 'okta-emea.com', 'auth0.com', 'onelogin.com', 'pingidentity.com', 'pingone.com',
      'microsoftonline.com', 'live.com', 'b2clogin.com', 'google.com', 'apple.com', 'amazoncognito.com', 'duosecurity.com',
      'salesforce.com', 'force.com', 'yandex.ru', 'vk.com', 'vk.ru', 'ok.ru', 'gosuslugi.ru', 'mos.ru', 'sberbank.ru', 'sber.ru',
      'tinkoff.ru', 'tbank.ru', 'mail.ru', 'cloudflareaccess.com', 'jumpcloud.com', 'github.com', 'gitlab.com', 'facebook.com',
      'twitter.com', 'x.com', 'linkedin.com', 'keycloak.org', 'fusionauth.io', 'stytch.com', 'clerk.com', 'workos.com',
      'descope.com', 'frontegg.com', 'login.gov', 'id.me',
      // card and wallet payments
      'stripe.com', 'stripe.network', 'paypal.com', 'braintreegateway.com', 'braintree-api.com', 'adyen.com', 'adyenpayments.com',
      'checkout.com', 'squareup.com', 'square.com', 'authorize.net', 'worldpay.com', 'sagepay.com', 'opayo.co.uk', 'klarna.com',
      'mollie.com', 'payu.com', 'payu.ru', '2checkout.com', 'cybersource.com', 'globalpay.com', 'nmi.com', 'paddle.com',
      'shopify.com', 'shopifycs.com', 'razorpay.com', 'paystack.co', 'flutterwave.com', 'mercadopago.com', 'wayforpay.com',
      'liqpay.ua', 'fondy.eu', 'cloudpayments.ru', 'yoomoney.ru', 'yookassa.ru', 'robokassa.ru', 'payanyway.ru', 'uniteller.ru',
      'payonline.ru', 'paymaster.ru', 'rbkmoney.ru', 'alfabank.ru', 'vtb.ru', 'gazprombank.ru', 'raiffeisen.ru', 'nspk.ru',
      'qiwi.com', 'ecommpay.com', 'paysera.com', 'payone.com', 'computop.com', 'nexi.it', 'ingenico.com', 'payment.ru'];
    const REDIRECTORS = ['t.co', 'lnkd.in', 'facebook.com', 'instagram.com', 'google.com', 'vk.com', 'list-manage.com',
      'sendgrid.net', 'mailchi.mp', 'hubspotlinks.com', 'safelinks.protection.outlook.com', 'outlook.com', 'urldefense.com',
      'mandrillapp.com', 'sparkpostmail.com', 'mailgun.org', 'exacttarget.com', 'yandex.ru', 'away.vk.com', 'linkedin.com'];

    // Brand look-alike tests of one host: returns [{code, weight, brand}] (no DOM).
    function brandUrlSignals(parts, brands, trusted) {
      const out = [];
      const reg = parts.registrable;
      if (!reg || parts.suffix === parts.host) return out;
      const official = (b) => onAnyOf(parts.host, b.domains) || b.domains.includes(reg);
      if (onAnyOf(parts.host, trusted)) return out;
      const label = parts.label;
      const labelSkel = skeleton(unicodeLabel(label));
      const tokens = label.split(/[-\d]+/).filter(Boolean);
      const subLabels = parts.sub.map((s) => s.toLowerCase());
      const subTokens = subLabels.flatMap((x) => x.split(/[-\d]+/));
      const subDomains = parts.sub.join('.');
      const splitLabel = label.includes('-') || /\d/.test(label);
      const seen = new Set();
      const add = (code, weight, brand) => { if (!seen.has(code + brand)) { seen.add(code + brand); out.push({ code, weight, brand }); } };
      for (const b of brands) {
        if (official(b)) return [];
        for (let i = 0; i < b.labels.length; i++) {
          const bl = b.labels[i];
          const blSkel = b.skeletons ? b.skeletons[i] : skeletonOf(bl);
          if (label === bl) {
            // Brands own their name under many country suffixes; under a suffix anyone can get
            // for free or for nothing, the bare name is an imitation.
            if (ABUSED_TLDS.has(parts.suffix.split('.').pop()) || isFreeHost(parts.host)) add('brand-lookalike', 0.5, b.name);
            continue;
          }
          if (labelSkel === blSkel) { add('brand-lookalike', 0.6, b.name); continue; } // digit/letter swaps, homoglyphs
          if (bl.length >= 6) {
            const d = editDistance(labelSkel, blSkel, 2);
            if (d === 1 || (d === 2 && bl.length >= 9)) { add('brand-lookalike', 0.55, b.name); continue; }
          }
          if (splitLabel) {
            const hit = tokens.includes(bl) || (b.distinct && tokens.some((t) => t.startsWith(bl) && t.length > bl.length) && bl.length >= 5);
            if (hit) { add('brand-lookalike', 0.5, b.name); add('hyphenated-brand-like', 0.2, ''); continue; }
          } else if (b.distinct && bl.length >= 5 && label.includes(bl) && label !== bl) {
            const rest = label.replace(bl, '');
            if (URL_KEYWORDS.some((k) => rest.includes(k.replace('-', ''))) || /^(online|secure|app|id|my|web|mobile|pay|bank|service|center|support|help|team|auth)/.test(rest) || /(online|secure|app|id|my|web|mobile|pay|bank|service|center|support|help|team|auth|login|verify)$/.test(rest)) {
              add('brand-lookalike', 0.5, b.name);
            }
          }
          // The brand or its own domain as a subdomain of somebody else's domain.
          if (subLabels.includes(bl) || (b.distinct && subTokens.includes(bl)) || firstIn(subDomains, b.domains) !== undefined) {
            add('brand-lookalike', 0.5, b.name);
          }
        }
      }
      // Look-alikes of trusted e-mail services: exact skeleton matches only (their names are often
      // ordinary words, so edit distance would catch honest sites).
      if (!out.length && label.length >= 5) {
        for (const d of trusted) {
          if (!mayFoldTo(d, labelSkel)) continue;
          const t = trustedLabel(d);
          if (t.label.length < 5 || t.label === label) continue;
          if (t.skel === labelSkel) { add('brand-lookalike', 0.55, t.label.charAt(0).toUpperCase() + t.label.slice(1)); break; }
        }
      }
      return out;
    }

    // Address signals: [{code, weight}] for a page URL (no DOM).
    function phishingUrlSignals(href, brands = [], trusted = []) {
      let url;
      try { url = new URL(href); } catch { return [{ code: 'invalid-url', weight: 0.3 }]; }
      if (!/^https?:$/.test(url.protocol)) return [];
      const host = url.hostname.toLowerCase();
      const parts = splitHost(host);
      const signals = [];
      const add = (code, weight, extra) => signals.push({ code, weight, ...extra });
      const ip = ipKind(host);
      if (url.protocol === 'http:' && ip !== 'loopback' && host !== 'localhost') add('insecure-http', 0.1);
      if (ip) add('raw-ip-host', ip === 'public' ? 0.35 : 0.05);
      if (url.username || url.password) add('url-userinfo', 0.45);
      if (!ip) {
        const labels = host.split('.');
        // Punycode labels that mix scripts or fold onto a known name.
        for (const raw of labels) {
          if (!raw.startsWith('xn--')) continue;
          const uni = unicodeLabel(raw);
          const scripts = scriptsOf(uni);
          const skel = skeleton(uni);
          const knownSkeleton = brands.some((b) => b.labels.some((l, i) => (b.skeletons ? b.skeletons[i] : skeletonOf(l)) === skel)) ||
            trusted.some((d) => mayFoldTo(d, skel) && trustedLabel(d).skel === skel);
          if ((scripts.has('latin') && scripts.size > 1) || knownSkeleton) { add('punycode-homograph', 0.55); break; }
        }
        const tld = parts.suffix.split('.').pop();
        if (ABUSED_TLDS.has(parts.suffix) || ABUSED_TLDS.has(tld)) add('suspicious-tld', 0.15);
        if (parts.sub.length >= 3 || (parts.sub.length >= 2 && host.length > 45)) add('deep-subdomain', 0.12);
        for (const s of brandUrlSignals(parts, brands, trusted)) {
          add(s.code === 'brand-lookalike' ? `brand-lookalike:${s.brand}` : s.code, s.weight);
        }
        if ((unicodeLabel(parts.label).match(/-/g) || []).length >= 3) add('phishing-url-pattern', 0.12);
      }
      const hay = (parts.sub.join('.') + '.' + (ip ? '' : parts.label) + '/' + url.pathname + url.search).toLowerCase();
      const kw = new Set(URL_KEYWORDS.filter((k) => hay.includes(k)));
      if (kw.size >= 3) add('phishing-url-pattern', 0.2);
      if (/@/.test(url.pathname) || /\/\/+[^/]*\.(?:com|net|org|ru)\//.test(url.pathname)) add('phishing-url-pattern', 0.15);
      return signals;
    }
    const isFreeHost = (host) => onAnyOf(host, FREE_HOSTS);

    const URGENCY_RULES = [
      { id: 'suspend', re: /(?:your|the)\s+account\s+(?:has\s+been|will\s+be|is|was)\s+(?:temporarily\s+)?(?:suspended|locked|limited|restricted|disabled|deactivated|closed|blocked|on hold)/i },
      { id: 'verify-now', re: /(?:verify|confirm|validate|update|re-?activate)\s+(?:your\s+)?(?:account|identity|information|details|billing|payment\s+(?:information|details|method))\s+(?:now|immediately|within|today|to\s+(?:avoid|prevent|continue|restore|keep))/i },
      { id: 'unusual', re: /(?:unusual|suspicious|unauthori[sz]ed)\s+(?:sign-?in\s+|login\s+)?(?:activity|attempt|access|login)/i },
      { id: 'deadline', re: /within\s+(?:24|48|72|12)\s+hours|(?:account|access)\s+will\s+be\s+(?:permanently\s+)?(?:deleted|closed|terminated)|failure\s+to\s+(?:verify|confirm|comply)/i },
      { id: 'restore', re: /(?:restore|recover|unlock)\s+(?:your\s+)?(?:account|access)|confirm\s+(?:that\s+)?(?:it'?s|it\s+is)\s+you/i },
      { id: 'ru-block', re: /(?:ваш[аи]?\s+)?(?:аккаунт|учётн\S*\s+запис\S*|учетн\S*\s+запис\S*|карт[аы]|счёт|счет|профиль|доступ)\s+(?:был[аи]?\s+|будет\s+|временно\s+)*(?:заблокирован\S*|приостановлен\S*|ограничен\S*|заморожен\S*|удал[её]н\S*)/i },
      { id: 'ru-verify', re: /(?:срочно\s+)?(?:подтвердите|верифицируйте|обновите|восстановите)\s+(?:свою\s+|свои\s+|ваш[уи]?\s+)?(?:личност\S*|данн\S*|аккаунт\S*|учётн\S*|учетн\S*|доступ\S*|карт\S*|платёжн\S*|платежн\S*)/i },
      { id: 'ru-unusual', re: /(?:подозрительн\S*|необычн\S*|несанкционированн\S*)\s+(?:активност\S*|вход\S*|попытк\S*|операци\S*)/i },
      { id: 'ru-deadline', re: /в\s+течение\s+(?:24|48|72|12)\s+час\S*|иначе\s+(?:аккаунт|доступ|карта|счёт|счет)\s+будет/i },
    ];
    const RECOVERY_RE = /(?:recovery|seed|secret|mnemonic|backup|wallet)\s+(?:phrase|words)|(?:12|24|twelve|twenty-four)[\s-]+words?\s+(?:phrase|seed)?|private\s+key|фраз\S*\s+восстановлени\S*|сид[\s-]?фраз\S*|секретн\S*\s+фраз\S*|мнемоническ\S*|seed[\s-]?phrase|приватн\S*\s+ключ\S*/i;
    const SIGNIN_WORDS = /sign\s?in|log\s?in|log\s?on|password|account|verify|вход|войти|войдите|авториз|пароль|личный кабинет|учётн|учетн|аккаунт/i;
    const THIRD_PARTY_MENTION = /(?:(?:sign|log)\s?(?:in|on|up)|continue|register|pay|checkout|buy|connect|share|follow us|войти|вход|продолжить|оплатить|оплата|зарегистрироваться|поделиться|мы в)\s+(?:with|using|via|through|on|by|через|с помощью|с)\s+[a-zа-яё0-9.\- ]{2,25}|(?:we accept|accepted|принимаем|способы оплаты)[^.\n]{0,80}/gi;
    // A brand named as a place to follow or talk to the site ("our Telegram channel", "Мы ВКонтакте")
    // is a reference, not the brand the page presents itself as.
    const REFERENCE_MENTION = /(?:^|[^a-zа-яё0-9])(?:(?:наш|наша|наше|мы|our|join|follow|find)\s+(?:us\s+)?(?:в|во|on|in|at)?\s*)[a-zа-яё0-9.\-]{2,25}|[a-zа-яё0-9.]{2,25}[\s-]+(?:канал\S*|channel|group|группа|группе|чат\S*|chat|community|сообществ\S*|page)(?![a-zа-яё])/gi;
    // Words of the sign-in screen itself; an ambiguous brand word ("outlook") counts only next to them.
    const LOGIN_SCREEN_WORDS = /sign\s?in|log\s?in|log\s?on|password|account|web\s?app|e-?mail|mail|вход|войти|пароль|почт|аккаунт/i;

    // The sources of the whole-word expressions naming a brand: its own words, and the ambiguous
    // ones that count only on a sign-in line.
    function brandPattern(b) {
      const esc = (w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      const ambiguous = new Set(b.ambiguous || []);
      const words = [...new Set([...b.text, b.name.toLowerCase()])].filter((w) => !ambiguous.has(w)).map(esc);
      return { re: wordSource(words.join('|')), weak: ambiguous.size ? wordSource([...ambiguous].map(esc).join('|')) : null };
    }
    const brandPatterns = new Map();
    function brandMentions(text, brands) {
      const clean = String(text || '').replace(THIRD_PARTY_MENTION, ' ').replace(REFERENCE_MENTION, ' ');
      const found = [];
      const form = textForm(clean);
      for (const b of brands) {
        // The gates first: a brand's expressions are written out only for a text that may name it.
        const strong = passes(b.gate, form);
        const weak = !!(b.ambiguous && b.ambiguous.length) && passes(b.weakGate, form);
        if (!strong && !weak) continue;
        if (!brandPatterns.has(b.name)) brandPatterns.set(b.name, brandPattern(b));
        const p = brandPatterns.get(b.name);
        if ((strong && regexOf(p.re, 'i').test(clean)) || (weak &&
            clean.split('\n').some((line) => regexOf(p.weak, 'i').test(line) && LOGIN_SCREEN_WORDS.test(line.replace(regexOf(p.weak, 'i'), ' '))))) found.push(b);
      }
      return found;
    }

    // ---- Who the page says it is -----------------------------------------------------------------
    const TRANSLIT = { а: 'a', б: 'b', в: 'v', г: 'g', д: 'd', е: 'e', ё: 'e', ж: 'zh', з: 'z', и: 'i', й: 'i', к: 'k', л: 'l', м: 'm',
      н: 'n', о: 'o', п: 'p', р: 'r', с: 's', т: 't', у: 'u', ф: 'f', х: 'h', ц: 'c', ч: 'ch', ш: 'sh', щ: 'sh', ъ: '', ы: 'y', ь: '',
      э: 'e', ю: 'u', я: 'a' };
    // Latin letters of a name, with Russian transliterated and the usual spelling variants folded
    // ("Строймастер" and "stroymaster", "Гимназия" and "gimnazia" meet).
    const foldName = (text) => {
      let out = '';
      for (const ch of String(text).toLowerCase()) out += TRANSLIT[ch] !== undefined ? TRANSLIT[ch] : ch;
      return out.replace(/kh/g, 'h').replace(/ts/g, 'c').replace(/[yj]/g, 'i').replace(/ia|ya/g, 'a').replace(/ks/g, 'x').replace(/ph/g, 'f');
    };
    const GENERIC_NAME_WORDS = new Set(('sign login logon account accounts portal online welcome home page official secure security logo image ' +
      'brand panel admin main site header footer user users member members area client clients customer service center centre ' +
      'verify update mail email webmail cabinet kabinet lichnii vhod vhoda voiti parol avtorizacia upravlenia stranica glavnaa ' +
      'reviews review news index default the and for with your shared share document documents file files invoice message ' +
      'messages notice delivery parcel tracking track payment billing').split(' '));
    // True when a logo, the site name or a title segment names the site the page is on (and no
    // brand of the list): such a page speaks for itself, and a brand elsewhere on it is content.
    function ownIdentity(f, parts, brands) {
      // Anyone picks the name under a free host, so a page there cannot vouch for itself this way.
      if (ipKind(parts.host) || isFreeHost(parts.host)) return false;
      const label = foldName([...parts.sub, parts.label].join(' ')).replace(/[^a-z0-9]/g, '');
      if (!label) return false;
      // A title that names a brand is the brand's page, whatever else it says.
      const segments = brandMentions(f.title, brands).length ? [] : String(f.title || '').split(/\s+[|–—·:‹›«»\-]\s+|\s+[|‹›]\s*/);
      const names = (c) => {
        if (!c || brandMentions(c, brands).length) return false;
        for (const w of foldName(c).split(/[^a-z0-9]+/)) {
          if (w.length < 4 || GENERIC_NAME_WORDS.has(w) || /^\d+$/.test(w)) continue;
          if (label.includes(w.slice(0, 5))) return true;
        }
        return false;
      };
      // The cheap candidates first; the logos are gathered only when those say nothing.
      if (names(f.siteName) || (segments.length > 1 && segments.some(names))) return true;
      return (f.marks || []).some((m) => m.kind === 'logo' && names(m.text));
    }

    // Brands of the list named by one page mark (a logo's alt text or file name, an icon's address).
    function brandsOfMark(mark, brands) {
      const tokens = new Set(foldName(mark.text).split(/[^a-z0-9]+/).filter(Boolean));
      const out = brands.filter((b) => b.labels.some((l) => tokens.has(l)) || (mark.host && onAnyOf(mark.host, b.domains)));
      for (const b of brandMentions(mark.text, brands)) if (!out.includes(b)) out.push(b);
      return out;
    }

    // The brands a credential page presents itself as: name -> {brand, kinds}. The sign-in box's own
    // heading, labels and logo count on any page; the page's title, headings, logos, icon and
    // pictures loaded from a brand's own servers count only when the page shows no identity of
    // its own; the field names of one brand's sign-in form count everywhere.
    function presentedBrands(f, brands, credForms, identity) {
      const found = new Map();
      const note = (b, kind) => {
        if (!found.has(b.name)) found.set(b.name, { brand: b, kinds: new Set() });
        found.get(b.name).kinds.add(kind);
      };
      for (const form of credForms) {
        for (const b of brandMentions(form.evidence || '', brands)) note(b, 'form');
        const fields = new Set(form.fields || []);
        for (const b of brands) if (b.fields && anyIn(fields, b.fields)) note(b, 'fields');
      }
      if (!identity) {
        for (const b of brandMentions(f.title, brands)) note(b, SIGNIN_WORDS.test(f.title) ? 'title-signin' : 'title');
        for (const b of brandMentions(f.headings.slice(0, 6).join('\n'), brands)) note(b, 'heading');
        for (const m of f.marks || []) for (const b of brandsOfMark(m, brands)) note(b, m.host && onAnyOf(m.host, b.domains) ? 'hotlink' : m.kind);
      }
      return found;
    }

    // Phishing kits are dropped into the content folders of hacked sites and post to a script of
    // their own beside the page.
    const KIT_FOLDER = /\/(?:wp-content|wp-includes|\.well-known|cgi-bin|images\/stories|sites\/default\/files|administrator\/(?:components|modules|templates|cache|tmp|language))\/|\/(?:uploads?|cache|tmp|plugins|themes|templates|modules|components|media|vendor|files|images|assets)\/(?:[^/]+\/){2,}/i;
    const LOCAL_SCRIPT = /^(?:\.\/)?[\w.-]+\.(?:php\d?|aspx?|cgi|pl|jsp)(?:[?#]|$)/i;
    const SCRIPT_POST = /(?:fetch|\.open|\.post|\.ajax|action\s*=|url\s*:)\s*\(?\s*(?:['"]POST['"]\s*,\s*)?['"]((?:\.\/)?[\w.-]+\.(?:php\d?|aspx?|cgi|pl|jsp)|https?:\/\/[^'"\s]+)['"]/gi;

    // The phishing verdict from gathered page facts.
    function detectPhishing(f) {
      const brands = dataTable('brands') || [];
      const trusted = trustedDomains();
      let url;
      try { url = new URL(f.url); } catch { return verdict('green', 0, ['invalid-url']); }
      if (!/^https?:$/.test(url.protocol)) return verdict('green', 0, []);
      const host = url.hostname.toLowerCase();
      const parts = splitHost(host);
      const signals = phishingUrlSignals(f.url, brands, trusted);
      const add = (code, weight) => signals.push({ code, weight });
      const ownBrand = brands.find((b) => onAnyOf(host, b.domains));
      const onTrusted = onAnyOf(host, trusted);

      const credForms = f.forms.filter((x) => x.password || x.card);
      const hasCreds = credForms.length > 0;
      const ip = ipKind(host);
      if (hasCreds) {
        if (url.protocol === 'http:' && ip !== 'loopback') add('credentials-over-http', 0.35);
        if (ip === 'public') add('credentials-on-ip-host', 0.35);
        for (const form of credForms) {
          const action = form.action;
          if (!action) continue;
          let a;
          try { a = new URL(action, f.url); } catch { continue; }
          // A plain-HTTP page posting to itself is already "credentials-over-http".
          const samePlainOrigin = url.protocol === 'http:' && a.origin === url.origin;
          if (a.protocol === 'http:' && ipKind(a.hostname) !== 'loopback' && !samePlainOrigin) add('credentials-sent-over-http', 0.35);
          else if (/^(?:mailto|data|ftp|file|blob):$/.test(a.protocol)) add('non-http-credential-action', 0.4);
          if (/^https?:$/.test(a.protocol)) {
            const actionReg = registrableOf(a.hostname);
            const known = onAnyOf(a.hostname, SSO_DOMAINS) ||
              (ownBrand && onAnyOf(a.hostname, ownBrand.domains));
            if (EXFIL.test(a.href)) add('credential-form-external-action', 0.55);
            else if (actionReg !== parts.registrable && !known) add('credential-form-external-action', 0.35);
          }
        }
        if (f.inlineScripts.some((s) => EXFIL.test(s))) add('credential-form-external-action', 0.5);
        if (isFreeHost(host)) add('phishing-url-pattern', 0.2);
      }

      // The brand the page presents, against the domain it is on.
      let mismatch = false;
      if (!ownBrand && !onTrusted && (hasCreds || f.recoveryInputs)) {
        const identity = ownIdentity(f, parts, brands);
        // A form that sends to the presented brand's own servers signs in with that brand.
        const postsTo = (b) => credForms.some((x) => x.action && /^https?:/i.test(x.action) && onAnyOf(hostOf(x.action), b.domains));
        const presented = [...presentedBrands(f, brands, credForms, identity).values()].filter((p) => !postsTo(p.brand));
        // Evidence of two kinds, or of the sign-in box itself, is a page dressed as the brand.
        const strength = (p) => (p.kinds.size >= 2 || p.kinds.has('form') || p.kinds.has('fields') || p.kinds.has('title-signin') ? 0.55 : 0.45);
        presented.sort((x, y) => strength(y) - strength(x));
        for (const p of presented.slice(0, 2)) add(`credential-brand-mismatch:${p.brand.name}`, strength(p));
        mismatch = presented.length > 0;
      }
      if (hasCreds) {
        // A sign-in page in a hacked site's content folders.
        const inKitFolder = KIT_FOLDER.test(url.pathname) && !/\/wp-login\.php$|\/administrator\/(?:index\.php)?$/i.test(url.pathname);
        if (inKitFolder) add('phishing-url-pattern', 0.25);
        if (mismatch || inKitFolder) {
          // A page dressed as somebody else's sign-in, or dropped into a content folder, sending what
          // is typed to a script of its own or to a third site from its scripts.
          let local = credForms.some((x) => LOCAL_SCRIPT.test(x.actionRaw || ''));
          for (const src of f.inlineScripts) {
            for (const m of src.matchAll(SCRIPT_POST)) {
              const target = m[1];
              if (/^https?:/i.test(target)) {
                const h = hostOf(target);
                if (h && registrableOf(h) !== parts.registrable && !onAnyOf(h, SSO_DOMAINS)) add('credential-form-external-action', 0.35);
              } else {
                local = true;
              }
            }
          }
          if (local) add('kit-form-handler', 0.15);
        }
      }

      // Content: a wallet recovery phrase asked for, urgency copy, link labels hiding their target.
      if (f.recoveryInputs && RECOVERY_RE.test(f.text) && !(ownBrand && /wallet|ledger|metamask/i.test(ownBrand.name))) {
        add('recovery-phrase-request', 0.6);
      }
      const urgency = matchRules(f.text.slice(0, 20000), URGENCY_RULES, { negation: true, awareness: true });
      const urgencyCount = urgency.reduce((n, h) => n + 1, 0);
      if ((hasCreds && urgencyCount >= 1) || urgencyCount >= 2) add('urgency-login-copy', hasCreds ? 0.3 : 0.2);

      let deceptive = 0;
      // (Most pages have no link label with a dot at all: one search over all of them says so.)
      for (const link of f.links.map((l) => l.text).join('\n').includes('.') ? f.links : []) {
        // Only labels written like an address can hide another one.
        const label = link.text.trim();
        if (!label.includes('.') || label.length > 100 || /\s/.test(label)) continue;
        const m = /^(?:https?:\/\/)?(?:www\.)?((?:[a-z0-9-]+\.)+[a-z]{2,})(?:[/?#]\S*)?$/i.exec(label);
        if (!m || !/^https?:/i.test(link.href)) continue;
        const shown = registrableOf(m[1].toLowerCase());
        const target = hostOf(link.href);
        const targetReg = registrableOf(target);
        if (!targetReg || shown === targetReg || onAnyOf(target, REDIRECTORS)) continue;
        if (!splitHost(m[1].toLowerCase()).suffix || splitHost(m[1].toLowerCase()).suffix === m[1].toLowerCase()) continue;
        deceptive++;
      }
      if (deceptive) add('deceptive-link-domain', deceptive >= 3 ? 0.35 : 0.25);

      return finishPhishing(signals, hasCreds);
    }

    function finishPhishing(signals, hasCreds) {
      // One weight per code (the strongest), codes ordered by weight.
      const best = new Map();
      for (const s of signals) if (!best.has(s.code) || best.get(s.code) < s.weight) best.set(s.code, s.weight);
      const hyphenOnly = [...best.keys()].some((c) => c.startsWith('brand-lookalike:'));
      if (hyphenOnly && best.has('hyphenated-brand-like')) best.set('hyphenated-brand-like', 0.15);
      const entries = [...best.entries()].sort((a, b) => b[1] - a[1]);
      let score = combine(entries.map((e) => e[1]));
      // Without a form to steal anything, address signals alone stay a warning.
      if (!hasCreds && !best.has('recovery-phrase-request')) score = Math.min(score, 0.55);
      return verdict(lightFor(score, 0.6, 0.3), score, entries.map((e) => e[0]));
    }
