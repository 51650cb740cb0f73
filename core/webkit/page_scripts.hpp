// The browser's own page scripts and the order in which every web view receives them.
//
// Two script worlds: the page's own world, which gets only what has to see the page's traffic
// (the bridge shim with the traffic reporter, and the optional request capture), and the
// browser's isolated world "morvela", which page scripts cannot see into: the trusted-domain
// list, the browser-side bridge shim, the page-analysis bundle and the browser's client scripts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/page_bridge.hpp"

namespace morvela::PageScripts {

// The name of the browser's isolated script world (also the world the browser evaluates in).
inline constexpr const char* kWorld = PageBridge::kIsolatedWorldName;
// The client script world: no user script is injected there; the AI workspace's page policy is
// evaluated in it on demand.
inline constexpr const char* kClientWorld = "morvela-client";
// The page-bridge message handlers: the page world's (untrusted) and the isolated world's.
inline constexpr const char* kPageHandler = PageBridge::kPageHandlerName;
inline constexpr const char* kWorldHandler = PageBridge::kIsolatedHandlerName;

struct UserScript {
    std::string source;
    bool isolated = false;  // false: the page's own world
};

// Isolated world: sets window.__morvelaDraftDirty when the user (not a script) types.
const std::string& unsavedInputTracker();
// Isolated world, evaluated on demand: true when the page may be thrown away.
const std::string& discardCheck();
// Page world, evaluated on demand: switch the page's media off or on; both return true.
const std::string& mediaOffScript();
const std::string& mediaOnScript();

// The content rule list that blocks images, media and SVG documents and hides media elements.
inline constexpr const char* kMediaBlockerIdentifier = "com.ambertholm.morvela.media-blocker.v1";
const std::string& mediaBlockerRules();

// The script resources, read as "<name>.js" from `directory`, or when it is empty from the
// application's resources (see platform/resources.hpp); a missing, unreadable or non-UTF-8 one
// is left out.
inline constexpr const char* kPageCaptureResource = "page-capture";
inline constexpr const char* kBundleResources[] = {"veritaglass-bundle", "shared-analysis-bundle",
                                                   "content-extractor"};
std::optional<std::string> readResource(const std::string& directory, const std::string& name);

// Every user script in injection order, all at document start in every frame: the page bridge's
// page-world script (posting function and traffic reporter), the optional request capture, then
// in the isolated world the trusted-domain list, the bridge's isolated posting function, the
// bundle resources and the unsaved-input tracker.
std::vector<UserScript> injectionOrder(const std::string& resourceDirectory,
                                       const std::string& trustedDomainBootstrap);

// Where the resources are read from: the folder a test set, or empty for the application's
// resources (setting an empty one restores them).
std::string resourceDirectory();
void setResourceDirectory(std::string directory);

}  // namespace morvela::PageScripts
