// Morvela page-analysis bundle (isolated world "morvela", every frame, document start).
//
// At document start this file only installs cheap observers: tracker image pixels, clicks on
// cookie-refusal and new-tab links, and the selection. The six detectors run when the browser
// calls window.KestrowaneVeritaglass.analyzeModule(key) in the main frame; the data tables of
// shared-analysis-bundle.js are parsed on that first call. Every call returns JSON text with a
// "status" (or {"error": ...} when the bundle itself failed).
//
// The build joins this outline with its parts into the one resource "veritaglass-bundle.js":
// each "// @include FILE" line is replaced by that file of this folder. The parts share one
// scope (the frame's observers, or the engine built by createEngine), so a part reads the
// helpers and tables of the parts before it by name.
(() => {
  'use strict';
  if (window.KestrowaneVeritaglass) return;

  // @include frame-observers.js

  // ==========================================================================================
  // The analysis engine: built on the first call that needs it (an analyzeModule call, or a
  // click inside a cookie banner), so that a frame which is never analysed only pays for the
  // observers above.
  // ==========================================================================================
  let engineInstance = null;
  const engine = () => engineInstance || (engineInstance = createEngine());

  function createEngine() {
    // @include helpers.js

    // @include phishing.js

    // @include scam.js

    // @include psyops.js

    // @include cyberrisks.js

    // @include nocode.js

    // @include surveillance.js

    // The sources of the rules' expressions, for the data generator that works out their gates.
    const ruleSources = () =>
      [...new Set([...URGENCY_RULES, ...Object.values(SCAM_RULES).flat(), ...US_VS_THEM, ...MANIPULATIVE, ...NARRATIVE,
        { re: PRIVATE_LISTING }, { re: GENUINE_ESCROW }].map((r) => r.re.source))];

    function verdict(status, score, reasons, findings = []) {
      const s = round2(clamp01(score || 0));
      return { status, score: s, percent: Math.round(s * 100), reasons, findings };
    }

    const DETECTORS = {
      phishing: detectPhishing,
      scam: detectScam,
      psyops: detectPsyops,
      cyberrisks: detectCyber,
      nocode: detectNoCode,
      surveillance: detectSurveillance,
    };

    // @include page-facts.js

    // @include consent.js
    function analyzeModule(key) {
      try {
        const name = String(key || '').toLowerCase();
        const detector = DETECTORS[name];
        if (!detector) return JSON.stringify({ error: `unknown module: ${name}` });
        if (!window.__morvelaVeritaglassData) return JSON.stringify({ error: 'analysis data unavailable' });
        const result = detector(gatherFacts());
        return JSON.stringify(result);
      } catch (e) {
        return JSON.stringify({ error: String((e && e.message) || e).slice(0, 300) });
      }
    }

    const internals = {
      splitHost, registrableOf, ipKind, punycodeDecode, unicodeLabel, skeleton, mayFoldTo, scriptsOf, editDistance, compareVersions,
      inRange, matchRules, phishingUrlSignals, brandUrlSignals, brandMentions, shoutingTitle, punctuationHype, detectors: DETECTORS,
      detectLibraries, trackerFor, knownTracker, REFUSE_TEXT, combine, isRefusalControl, ruleSources, brandPattern, librariesOf,
      gatePasses: (gate, text) => passes(gate, textForm(text)),
      // Benchmarks time the gathering of page facts too, not only the first call of a burst.
      forgetPageFacts: () => { factsCache = null; },
      pageFacts: () => gatherFacts(),
    };
    return { analyzeModule, internals: Object.freeze(internals), isRefusalControl, insideConsentUi, checkConsentCookies };
  }

  Object.defineProperty(window, 'KestrowaneVeritaglass', {
    value: Object.freeze({
      analyzeModule: (key) => {
        try { return engine().analyzeModule(key); } catch (e) { return JSON.stringify({ error: String((e && e.message) || e).slice(0, 300) }); }
      },
      get internals() { return engine().internals; },
    }),
    configurable: false, enumerable: false, writable: false,
  });

  if (typeof document !== 'undefined' && document && typeof document.addEventListener === 'function') {
    try { install(); } catch {}
  }
})();
