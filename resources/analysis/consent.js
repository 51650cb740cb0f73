    // ---- cookie refusal ----
    const REFUSE_TEXT = /^(?:(?:reject|decline|deny|refuse|disagree|disallow|opt[\s-]?out)(?:\s+(?:all|optional|non-?essential|additional|unnecessary|marketing|analytics|tracking))?(?:\s+(?:cookies|cookie|and close|& close))?|(?:only|use|allow|accept)\s+(?:strictly\s+)?(?:necessary|essential|required|functional)(?:\s+cookies)?(?:\s+only)?|(?:necessary|essential|required)\s+(?:cookies\s+)?only|continue\s+without\s+(?:accepting|agreeing|consent)|do\s+not\s+(?:accept|agree|consent)|i\s+(?:do\s+not|don't)\s+(?:accept|agree)|no,?\s+thanks?|нет,?\s+спасибо|отклонить(?:\s+(?:все|всё|cookie|куки|файлы cookie))*|отказаться(?:\s+от\s+(?:всех|всего|cookie|куки|файлов cookie))*|запретить(?:\s+(?:все|всё))?|не\s+(?:принимать|соглашаться|согласен|согласна|разрешать)|(?:только|разрешить только|принять только|использовать только)\s+(?:необходимые|обязательные|технические|функциональные)(?:\s+(?:cookie|куки|файлы cookie|файлы))?|продолжить\s+без\s+(?:согласия|принятия)|(?:alle\s+)?ablehnen|(?:tout\s+)?refuser(?:\s+tout)?|rechazar(?:\s+todo)?|rifiuta(?:\s+tutto)?)$/i;
    // Containers of the consent platforms themselves (their own ids and class names).
    const CMP_CONTAINER = /onetrust|optanon|cybot|cookiebot|didomi|usercentrics|truste|qc-cmp|cky-|cookieyes|cmplz|complianz|klaro|osano|iubenda|termly|cookiefirst|borlabs|axeptio|tarteaucitron|cookie-?law-?info|moove[-_]gdpr|sp_message|cmpbox|consentmanager|fides-|ketch-|cookie-?script|cc-window|cc_banner|ch2-|cookie-?consent|cookie-?banner|cookie-?notice|consent-?banner/i;
    // Anything that may hold a consent banner; narrowed by the banner's own text below.
    const CONSENT_CONTAINER = /cookie|consent|gdpr|cmp|privacy|onetrust|cookiebot|didomi|usercentrics|truste|qc-cmp|cky-|cmplz|klaro|osano|iubenda|termly|куки|согласи/i;
    // A banner shows itself as a dialog, a fixed bar or a pop-up.
    const BANNER_NAME = /banner|pop-?up|modal|notice|notification|overlay|consent|cookie|gdpr|dialog|toast|snackbar|bar\b|alert|drawer/i;
    // What a consent banner is about: cookies, or consent to tracking, advertising or analytics.
    // Links to a cookie policy (newsletter and sign-up boxes have them) say nothing by themselves.
    const COOKIE_POLICY_LINK = /(?:cookies?|privacy(?:\s+and|\s*&)?\s+cookies?)\s+(?:policy|notice|statement)|политик\S*(?:\s+\S+){0,3}\s+(?:cookie|куки)\S*|(?:cookie|куки)-?политик\S*/gi;
    const COOKIE_WORD = /cookie|куки|кукис/i;
    const CONSENT_WORD = /consent|согласи/i;
    const TRACKING_WORD = /track|advertis|personali[sz]|partners|analytic|отслежив|реклам|персонализ|партн[её]р|аналитик/i;
    function aboutConsent(text) {
      const t = text.replace(COOKIE_POLICY_LINK, ' ');
      return COOKIE_WORD.test(t) || (CONSENT_WORD.test(t) && TRACKING_WORD.test(t));
    }
    function bannerLike(n) {
      const role = n.getAttribute('role') || '';
      if (n.tagName === 'DIALOG' || /dialog/.test(role) || n.getAttribute('aria-modal') === 'true') return true;
      if (BANNER_NAME.test(`${n.id || ''} ${typeof n.className === 'string' ? n.className : ''}`)) return true;
      try { return /fixed|sticky/.test(getComputedStyle(n).position); } catch { return false; }
    }
    // The consent platforms' refusal steps (autoconsent rules and our additions) also open and save
    // settings; only the buttons whose selectors name a refusal count.
    const REFUSAL_SELECTOR = /reject|declin|deny|denied|refus|disagree|opt-?out|necessary|essential|ablehn|отклон|without/i;
    let refusalSelector;
    function refusalSelectorText() {
      if (refusalSelector !== undefined) return refusalSelector;
      const list = dataTable('consent') || [];
      const valid = [];
      for (const s of list) {
        if (!REFUSAL_SELECTOR.test(s)) continue;
        try { document.createDocumentFragment().querySelector(s); valid.push(s); } catch {}
      }
      refusalSelector = valid.join(', ') || null;
      return refusalSelector;
    }
    // The control sits in a banner about cookies or consent for tracking: a dialog, bar or pop-up
    // (not the page itself, nor a form asking for an address) whose text is about that consent.
    function consentBanner(control) {
      let n = control.parentElement;
      for (let i = 0; n && n.nodeType === 1 && i < 10; n = n.parentElement, i++) {
        if (/^(?:BODY|HTML|MAIN|ARTICLE)$/.test(n.tagName)) return false;
        const text = n.textContent || '';
        if (text.length > 4000) return false;
        if (n.querySelector('input[type=email], input[type=text], input[type=password], input:not([type]), textarea')) return false;
        if (bannerLike(n) && aboutConsent(text.replace(/\s+/g, ' '))) return true;
      }
      return false;
    }
    function insideConsentUi(el) {
      for (let n = el, i = 0; n && n.nodeType === 1 && i < 12; n = n.parentElement, i++) {
        const marker = `${n.id || ''} ${typeof n.className === 'string' ? n.className : ''} ${n.getAttribute('aria-label') || ''} ${n.getAttribute('role') === 'dialog' ? textOf(n, 400) : ''}`;
        if (CONSENT_CONTAINER.test(marker)) return true;
      }
      return false;
    }
    function insideCmp(el) {
      for (let n = el, i = 0; n && n.nodeType === 1 && i < 12; n = n.parentElement, i++) {
        if (CMP_CONTAINER.test(`${n.id || ''} ${typeof n.className === 'string' ? n.className : ''}`)) return true;
      }
      return false;
    }
    // A refusal is a control that refuses consent in a real consent interface: a known consent
    // platform's refusal button, or a refusing control in a platform's container or in a banner
    // about cookies. A newsletter's "No thanks" or a settings page's "Decline" is no refusal.
    function isRefusalControl(el) {
      const control = el.closest('button, a, input[type=button], input[type=submit], [role=button], [role=link], [tabindex]');
      if (!control) return false;
      const label = (control.getAttribute('aria-label') || control.value || textOf(control, 80)).replace(/[.!×✕→›»]+$/, '').trim();
      const refuses = !!label && label.length <= 80 && REFUSE_TEXT.test(label);
      const sel = refusalSelectorText();
      let known = false;
      try { known = !!(sel && control.closest(sel)); } catch {}
      if (known) return refuses || insideCmp(control) || consentBanner(control);
      return refuses && (insideCmp(control) || consentBanner(control));
    }
    // Choices saved through a platform's own dialog: the consent cookies of common platforms.
    function checkConsentCookies() {
      let c = '';
      try { c = decodeURIComponent(document.cookie || ''); } catch { return; }
      const ot = /OptanonConsent=[^;]*groups=([^;&]*)/.exec(c);
      if (ot) {
        const groups = ot[1].split(',').map((g) => g.split(':'));
        const optional = groups.filter(([id]) => id && id !== 'C0001');
        if (optional.length && optional.every(([, v]) => v === '0')) return consentRefused();
      }
      const cb = /CookieConsent=([^;]*)/.exec(c);
      if (cb && /statistics:false/.test(cb[1]) && /marketing:false/.test(cb[1])) return consentRefused();
      if (/cmplz_marketing=deny/.test(c) && /cmplz_statistics=deny/.test(c)) return consentRefused();
      const cy = /cookieyes-consent=([^;]*)/.exec(c);
      if (cy && /analytics:no/.test(cy[1]) && /advertisement:no/.test(cy[1])) return consentRefused();
    }
