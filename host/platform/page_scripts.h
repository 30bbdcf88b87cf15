// Scripts the host puts into the top frame of every page at document start. Their sources are
// the TypeScript files in client/src/bridge/injected/, embedded at build time
// (embed_page_scripts.mjs); this header is the C++ side of that contract.
#pragma once

namespace zelmora::platform {

// The isolated script world that holds the message handler and the relay.
inline constexpr char kBridgeWorld[] = "zelmora";
inline constexpr char kMessageHandler[] = "zelmora";

// Page world: window.__ZELMORA_HOST__ (invoke, registerChannel, unregisterChannel).
extern const char kPageBridgeScript[];
// Isolated world: passes calls to the host and answers and channel messages back
// (window.__zelmoraRelay.deliver(channel, payload) in that world).
extern const char kRelayScript[];
// Page world: hands new-window and modified clicks on web, mail and phone links to the opener.
extern const char kLinkInterceptionScript[];
// Its own world with a "startup" handler: posts once at DOMContentLoaded (--report-startup).
extern const char kStartupReportScript[];

}  // namespace zelmora::platform
