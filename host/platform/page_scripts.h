// Scripts the host puts into the top frame of every page at document start.
#pragma once

namespace zelmora::platform {

// The isolated script world that holds the message handler and the relay.
inline constexpr char kBridgeWorld[] = "zelmora";
inline constexpr char kMessageHandler[] = "zelmora";

// Page world: window.__ZELMORA_HOST__ (invoke, registerChannel, unregisterChannel).
extern const char kPageBridgeScript[];
// Isolated world: passes calls to the host and answers and channel messages back.
extern const char kRelayScript[];
// Page world: hands new-window and modified clicks on web, mail and phone links to the opener.
extern const char kLinkInterceptionScript[];

}  // namespace zelmora::platform
