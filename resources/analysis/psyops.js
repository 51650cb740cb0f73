    // ==========================================================================================
    // PsyOps & state propaganda
    // ==========================================================================================
    const ACRONYMS = new Set(['NATO', 'USA', 'USSR', 'COVID', 'NASA', 'FIFA', 'UEFA', 'OPEC', 'UNESCO', 'UNICEF', 'NHS', 'CEO', 'HTML',
      'HTTP', 'JSON', 'WHO', 'FBI', 'CIA', 'NSA', 'IPHONE', 'LGBT', 'BRICS', 'ASEAN', 'IMF', 'OSCE', 'IAEA', 'ФСБ', 'СССР', 'США',
      'НАТО', 'РФ', 'ВСУ', 'ООН', 'МВД', 'МИД', 'ЦБ', 'ЕС', 'ВОЗ', 'ГИБДД', 'ЖКХ', 'ОСАГО', 'ВТБ', 'СВО', 'ДНР', 'ЛНР', 'ЧП', 'КПРФ',
      'ЛДПР', 'ФНС', 'ПФР', 'МЧС', 'ТАСС', 'РИА', 'ВВП', 'НДС', 'ИИ', 'NEWS', 'LIVE']);
    const US_VS_THEM = [
      { id: 'en', re: wordRe('enem(?:y|ies) of the (?:people|nation|state)|traitors?|fifth column|globalists?|the elites?|deep state|they (?:want|don\'t want) you to|(?:real|true) patriots|sheeple|wake up,? people|mainstream media (?:lies|won\'t)|puppet (?:regime|government)|the west(?:ern)? (?:elites?|masters|puppets)|nazi regime|junta|anglo-saxons?|russophob\\w*|collective west|us versus them|useful idiots') },
      { id: 'ru', re: wordRe('враг\\S* народа|пят\\S* колонн\\S*|иноагент\\S*|иностранн\\S* агент\\S*|национал-предател\\S*|нацпредател\\S*|предател\\S*|коллективн\\S* запад\\S*|англосакс\\S*|западн\\S* (?:кураторы|хозяева|марионетк\\S*|элит\\S*)|марионеточн\\S*|киевск\\S* режим\\S*|укронацист\\S*|киевск\\S* хунт\\S*|нацистск\\S* режим\\S* (?:киева|зеленского)|русофоб\\S*|недруж\\S* стран\\S*|глобалист\\S*|либерал\\S* (?:предател|отщепен)\\S*|они хотят (?:уничтожить|разрушить|отнять)') },
    ];
    const MANIPULATIVE = [
      { id: 'en', re: wordRe('shocking|you won\'t believe|bombshell|exposed|cover-?up|false flag|the truth (?:they|about)|what they don\'t (?:want|tell)|share (?:this )?before (?:it\'s|it is) (?:deleted|removed)|100% (?:proof|true)|mainstream media (?:silent|hiding)|disgrace|hysteria|outrageous|provocation|they are hiding|wake up|must see|banned (?:video|truth)|destroyed|humiliated|catastrophe') },
      { id: 'ru', re: wordRe('шок\\S*|сенсаци\\S*|вся правда|правда о|скрывают|замалчива\\S*|разоблачен\\S*|разоблачи\\S*|срочно распространи\\S*|позор\\S*|истери\\S*|провокаци\\S*|фейк\\S*|вброс\\S*|беспредел|катастроф\\S*|уничтожил\\S*|унизил\\S*|в шоке|жуткие подробности|кощунств\\S*|сатанист\\S*|бандеровц\\S*|дегенерат\\S*') },
    ];

    // The vocabulary of state war and foreign-policy narratives: terms that reporting attributes
    // to their authors ("what the Kremlin calls ...", quotation marks) and that propaganda uses as
    // its own words.
    const NARRATIVE = [
      { id: 'en', re: wordRe('ki[e]?v regime|kyiv regime|zelensky regime|neo-?nazi (?:regime|battalions?|junta|government|formations?)|denazifi\\w*|demilitari[sz]ation of ukraine|special military operation|nato aggression|aggressive nato|anglo-saxons?|russophob\\w*|collective west|western (?:curators|handlers|sponsors|masters|puppeteers)|puppet (?:regime|government|state)|colou?r revolutions?|us-funded biolabs?|secret biolabs?|biological laborator\\w+|anti-china forces|taiwan separatists?|splittists?|western hegemony|us hegemony|hegemonic west|so-called ukraine|regime in kiev') },
      { id: 'ru', re: wordRe('киевск\\S* режим\\S*|режим\\S* зеленского|неонацист\\S*|денацификаци\\S*|демилитаризаци\\S*|укронацист\\S*|бандеровц\\S*|бандеровск\\S*|нацбат\\S*|западн\\S* (?:кураторы|кураторов|хозяева|хозяев|спонсоры|покровител\\S*)|англосакс\\S*|коллективн\\S* запад\\S*|русофоб\\S*|цветн\\S* революци\\S*|биолаборатори\\S*|так называем\\S* украин\\S*|агресси\\S* нато|нато-?вск\\S* агресс\\S*|гегемони\\S* (?:сша|запада)|укрорейх\\S*|киевск\\S* хунт\\S*|марионеточн\\S* режим\\S*') },
    ];
    // A phrase in quotation marks, or named as someone else's word, is reported, not used.
    const ATTRIBUTED = /(?:so-called|what\s+(?:\S+\s+){0,3}(?:calls?|called|terms?|describes?)|(?:calls?|called|dubbed|termed|described)\s+(?:it\s+|this\s+|them\s+)?(?:as\s+)?(?:an?\s+|the\s+)?|так\s+называем\S*|как\s+(?:это\s+|её\s+|его\s+|их\s+)?называ\S*(?:\s+\S+){0,2}|[«"“'‘„])\s*$/i;
    // Occurrences of the rules' phrases, leaving out attributed ones; [count, distinct phrases].
    function narrativeHits(text, rules) {
      let count = 0;
      const distinct = new Set();
      const form = textForm(text);
      for (const r of rules) {
        if (!passes(gateOf(r.re.source), form)) continue;
        const re = regexOf(r.re.source, 'gi');
        re.lastIndex = 0;
        let m;
        while ((m = re.exec(text)) && count < 60) {
          const lead = /^[^a-zа-яё0-9]/i.test(m[0]) ? 1 : 0;
          const start = m.index + lead;
          if (ATTRIBUTED.test(text.slice(Math.max(0, start - 40), start))) continue;
          count++;
          distinct.add(m[0].slice(lead).toLowerCase().slice(0, 8));
        }
      }
      return [count, distinct.size];
    }

    function shoutingTitle(title) {
      const letters = [...title].filter((c) => /[a-zа-яёα-ω]/i.test(c));
      if (letters.length < 12) return false;
      const upper = letters.filter((c) => c !== c.toLowerCase() && c === c.toUpperCase()).length;
      if (upper / letters.length >= 0.6) return true;
      const words = title.split(/[^a-zа-яё]+/i).filter((w) => w.length >= 4 && w === w.toUpperCase() && w !== w.toLowerCase() && !ACRONYMS.has(w));
      return words.length >= 2;
    }
    function punctuationHype(title, headings, text) {
      const head = [title, ...headings].join(' ');
      const inHead = (head.match(/[!?]{2,}|!\s*!/g) || []).length;
      const inText = (text.slice(0, 30000).match(/[!?]{2,}/g) || []).length;
      const bangs = (head.match(/!/g) || []).length;
      return inHead >= 1 || inText >= 3 || bangs >= 3;
    }
    const countHits = (text, rules) => {
      const form = textForm(text);
      return rules.reduce((n, r) => n + (passes(gateOf(r.re.source), form) ? (text.match(regexOf(r.re.source, 'gi')) || []).length : 0), 0);
    };

    function detectPsyops(f) {
      const host = hostOf(f.url);
      const parts = splitHost(host);
      const outlets = dataTable('stateMedia') || [];
      const freedom = dataTable('pressFreedom') || {};
      const signals = [];
      const findings = [];
      const add = (code, weight) => signals.push({ code, weight });
      const outlet = outlets.find((o) => hostMatches(host, o.domain));
      if (outlet) {
        add(outlet.level === 'state' ? 'state-propaganda' : 'state-source-risk', outlet.level === 'state' ? 0.7 : 0.4);
        findings.push(`${outlet.name} (${outlet.domain}): ${outlet.source}`);
      }
      const tld = parts.suffix.split('.').pop().toUpperCase();
      const country = outlet ? outlet.country : (tld.length === 2 ? ({ UK: 'GB', SU: 'RU', 'XN--P1AI': 'RU' }[tld] || tld) : '');
      const risk = freedom[country];
      const headline = f.headings[0] || '';
      if (shoutingTitle(f.title) || shoutingTitle(headline)) add('shouting-title', 0.15);
      if (punctuationHype(f.title, f.headings.slice(0, 8), f.text)) add('punctuation-hype', 0.12);
      const body = (f.title + '\n' + f.headings.join('\n') + '\n' + f.text).slice(0, 50000);
      const [them] = narrativeHits(body, US_VS_THEM);
      // Two phrases weigh as much as three on a short page (splitting a long text into words is
      // costly, so it is counted only when it decides).
      const shortPage = () => body.split(/\s+/).length < 600;
      const themWeight = them >= 3 || (them >= 2 && shortPage()) ? Math.min(0.4, 0.2 + 0.03 * them) : 0;
      // State narratives in the page's own voice (the enemy named as a "regime", "neo-Nazis",
      // "the collective West"): one phrase may be a quotation; several distinct ones, repeated,
      // are the page's framing, and they are the sharpest form of "us versus them".
      const [told, kinds] = narrativeHits(body, NARRATIVE);
      const narrativeWeight = kinds >= 2 && told >= 3 ? Math.min(0.65, 0.3 + 0.05 * (told - 3) + 0.05 * (kinds - 2)) : 0;
      if (narrativeWeight) findings.push(`State war or foreign-policy narrative phrases: ${told}`);
      if (themWeight || narrativeWeight) add('us-vs-them', Math.min(0.65, combine([themWeight, narrativeWeight])));
      const manip = countHits(body, MANIPULATIVE);
      if (manip >= 3) {
        add(`psyops-signals:${manip}`, Math.min(0.35, 0.1 + 0.03 * manip));
        findings.push(`Loaded or manipulative phrases: ${manip}`);
      }
      if (them) findings.push(`"Us versus them" framing: ${them}`);
      // The country's press-freedom situation is context: it strengthens what the page itself
      // shows, and on its own is only noted, not counted as a sign of manipulation.
      if (risk && (outlet || f.newsLike)) {
        findings.push(`Press freedom (${country}): ${risk === 'high' ? 'very serious situation' : 'difficult situation'}`);
        if (signals.length) add('press-freedom-risk', risk === 'high' ? 0.1 : 0.05);
      }
      signals.sort((a, b) => b.weight - a.weight);
      const score = combine(signals.map((s) => s.weight));
      return verdict(lightFor(score, 0.6, 0.25), score, signals.map((s) => s.code), findings);
    }
