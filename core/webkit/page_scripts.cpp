/*
 * Supplies the JavaScript that the browser runs in web pages and lists the injected scripts in
 * order. The fixed sources are built once and returned by reference, while injectionOrder reads
 * the resource scripts again on each call and puts the page world's scripts before the isolated
 * world's. discardCheck depends on the flag that unsavedInputTracker sets, so both must run in the
 * same world.
 */
#include "core/webkit/page_scripts.hpp"

#include <glib.h>

#include "analysis/page_bridge.hpp"
#include "platform/files.hpp"
#include "platform/resources.hpp"

namespace morvela::PageScripts {

// The listener uses the capture phase, so it runs before handlers on the field itself, which could
// stop the event. Events that a script dispatches have isTrusted false and leave the flag alone.
const std::string& unsavedInputTracker() {
    static const std::string s =
        "document.addEventListener('input', e => { if (e.isTrusted) window.__morvelaDraftDirty = "
        "true; }, true);";
    return s;
}

// An exception answers false, so a page that cannot be examined is kept. Besides the flag, fields
// are compared with their defaults: one that started as "a" and now holds "ab" keeps the page,
// even when a script changed it. Pages with frames are refused because the frames' contents are
// not examined.
const std::string& discardCheck() {
    static const std::string s = R"JS((function () {
  try {
    if (document.readyState !== 'complete') return false;
    if (window.__morvelaDraftDirty) return false;
    if (document.querySelector('iframe,frame')) return false;
    var media = document.querySelectorAll('video,audio');
    for (var i = 0; i < media.length; i++) {
      if (!media[i].paused && !media[i].ended) return false;
    }
    var editable = document.querySelectorAll('[contenteditable]');
    for (var j = 0; j < editable.length; j++) {
      var value = editable[j].getAttribute('contenteditable');
      if (value === '' || value === 'true') return false;
    }
    var ignored = ['hidden', 'button', 'submit', 'reset', 'image', 'range', 'color'];
    var fields = document.querySelectorAll('input,textarea');
    for (var k = 0; k < fields.length; k++) {
      var field = fields[k];
      var type = (field.type || '').toLowerCase();
      if (ignored.indexOf(type) >= 0) continue;
      if (type === 'checkbox' || type === 'radio') {
        if (field.checked !== field.defaultChecked) return false;
      } else if (field.value !== field.defaultValue) {
        return false;
      }
    }
    return true;
  } catch (e) {
    return false;
  }
})();)JS";
    return s;
}

// Can be run twice: the style element is found by its id, and the original play function is saved
// only the first time, as a second save would store the rejecting replacement.
const std::string& mediaOffScript() {
    static const std::string s = R"JS((function () {
  window.__kestrowaneMediaDisabled = true;
  var style = document.getElementById('kestrowane-media-blocker-style');
  if (!style) {
    style = document.createElement('style');
    style.id = 'kestrowane-media-blocker-style';
    document.documentElement.appendChild(style);
  }
  style.textContent = 'img,picture,svg,video,audio,canvas,[style*="background-image"]{display:none!important;visibility:hidden!important}*{background-image:none!important}';
  var sources = document.querySelectorAll('img,source,video,audio,object,embed');
  for (var i = 0; i < sources.length; i++) {
    try {
      var el = sources[i];
      el.removeAttribute('src');
      el.removeAttribute('srcset');
      el.removeAttribute('poster');
      el.removeAttribute('data-src');
      if (typeof el.load === 'function') el.load();
    } catch (e) {}
  }
  var players = document.querySelectorAll('video,audio');
  for (var j = 0; j < players.length; j++) {
    try { players[j].pause(); players[j].muted = true; } catch (e) {}
  }
  if (!window.__kestrowaneOriginalPlay) window.__kestrowaneOriginalPlay = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    return Promise.reject(new DOMException('Media disabled by Morvela', 'AbortError'));
  };
  return true;
})();)JS";
    return s;
}

// Takes back the style and the play override only; source attributes that mediaOffScript removed
// stay removed, and its muting stays in force.
const std::string& mediaOnScript() {
    static const std::string s = R"JS((function () {
  window.__kestrowaneMediaDisabled = false;
  var style = document.getElementById('kestrowane-media-blocker-style');
  if (style) style.remove();
  if (window.__kestrowaneOriginalPlay) HTMLMediaElement.prototype.play = window.__kestrowaneOriginalPlay;
  return true;
})();)JS";
    return s;
}

// The first rule stops requests by resource type; the second matches every address but only hides
// elements, so other requests still load.
const std::string& mediaBlockerRules() {
    static const std::string s =
        R"JSON([{"trigger":{"url-filter":".*","resource-type":["image","media","svg-document"]},"action":{"type":"block"}},)JSON"
        R"JSON({"trigger":{"url-filter":".*"},"action":{"type":"css-display-none","selector":"img,picture,svg,video,audio,canvas,object,embed"}}])JSON";
    return s;
}

std::optional<std::string> readResource(const std::string& directory, const std::string& name) {
    const std::string file = name + ".js";
    const auto path = directory.empty() ? resources::locate(file) : std::optional(directory + "/" + file);
    auto text = path ? files::readWhole(*path) : std::nullopt;
    // An empty file passes this test and comes back as an empty script, not as a missing one.
    if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
        return std::nullopt;
    }
    return text;
}

// With all four resources present the list has eight scripts; with none it has four, in the same
// relative order.
std::vector<UserScript> injectionOrder(const std::string& directory,
                                       const std::string& trustedDomainBootstrap) {
    std::vector<UserScript> scripts;
    scripts.push_back({PageBridge::kPageWorldScript, false});
    if (auto capture = readResource(directory, kPageCaptureResource)) {
        scripts.push_back({std::move(*capture), false});
    }
    scripts.push_back({trustedDomainBootstrap, true});
    scripts.push_back({PageBridge::kIsolatedWorldShim, true});
    for (const char* name : kBundleResources) {
        if (auto bundle = readResource(directory, name)) scripts.push_back({std::move(*bundle), true});
    }
    scripts.push_back({unsavedInputTracker(), true});
    return scripts;
}

namespace {
std::string& directorySlot() {
    static std::string dir;
    return dir;
}
}  // namespace

std::string resourceDirectory() {
    return directorySlot();
}

// Affects later calls of resourceDirectory only; injectionOrder takes its directory as a parameter
// and does not look here.
void setResourceDirectory(std::string directory) { directorySlot() = std::move(directory); }

}  // namespace morvela::PageScripts
