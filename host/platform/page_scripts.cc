/*
 * Holds the scripts that connect a page to the host. A call to invoke gets a number and waits in a
 * map of pending promises while its JSON text travels as a DOM event to the relay, which posts it
 * to the host. The answer returns as another event and settles the promise with that number;
 * channel messages use the same event but carry a channel id instead. Byte arguments become number
 * arrays, and byte answers arrive as base64 and end up as an ArrayBuffer.
 */
#include "host/platform/page_scripts.h"

namespace zelmora::platform {

// The page and the relay share the DOM but no script objects; they exchange JSON texts through
// events on the document, since only primitive values cross between script worlds safely.
const char kPageBridgeScript[] = R"JS((() => {
  if (window.__ZELMORA_HOST__) return;
  const CALL = 'zelmora-host-call';
  const REPLY = 'zelmora-host-reply';
  const pending = new Map();
  const channels = new Map();
  let nextCall = 1;
  let nextChannel = 1;
  const toBytes = (v) => {
    if (v instanceof ArrayBuffer) return Array.from(new Uint8Array(v));
    if (ArrayBuffer.isView(v)) return Array.from(new Uint8Array(v.buffer, v.byteOffset, v.byteLength));
    return null;
  };
  const replacer = (_key, v) => {
    if (v instanceof Map) return Object.fromEntries(v);
    const bytes = toBytes(v);
    return bytes === null ? v : bytes;
  };
  const fromBase64 = (text) => {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out.buffer;
  };
  document.addEventListener(REPLY, (event) => {
    let m;
    try { m = JSON.parse(event.detail); } catch { return; }
    if (m === null || typeof m !== 'object') return;
    if (m.channel !== undefined) {
      const handler = channels.get(m.channel);
      if (handler) handler(m.payload);
      return;
    }
    const call = pending.get(m.id);
    if (!call) return;
    pending.delete(m.id);
    if (m.ok) call.resolve(m.bytes !== undefined ? fromBase64(m.bytes) : m.value === undefined ? null : m.value);
    else call.reject(m.error);
  });
  const host = Object.freeze({
    invoke(cmd, args = {}, options) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args) || Array.isArray(args);
        let text;
        try {
          text = JSON.stringify({ id, cmd: String(cmd), args: args ?? {}, raw, options: options ?? null }, replacer);
        } catch (error) {
          reject(String(error));
          return;
        }
        pending.set(id, { resolve, reject });
        document.dispatchEvent(new CustomEvent(CALL, { detail: text }));
      });
    },
    registerChannel(handler) {
      const id = nextChannel++;
      channels.set(id, handler);
      return id;
    },
    unregisterChannel(id) {
      channels.delete(id);
    },
  });
  Object.defineProperty(window, '__ZELMORA_HOST__', { value: host, writable: false, configurable: false });
})();)JS";

// Runs in the isolated world where the message handler is registered, and stops at once if there
// is none. The host's answer carries no call number, so the relay remembers the one from the call
// and adds it before replying. An unreadable answer or a failed post becomes an ok: false reply,
// so the page's promise does not hang. The host calls deliver for channel messages.
const char kRelayScript[] = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelmora;
  if (!handler) return;
  const reply = (m) => document.dispatchEvent(new CustomEvent('zelmora-host-reply', { detail: JSON.stringify(m) }));
  document.addEventListener('zelmora-host-call', (event) => {
    const text = event.detail;
    if (typeof text !== 'string') return;
    let id;
    try { id = JSON.parse(text).id; } catch { return; }
    handler.postMessage(text).then(
      (answer) => {
        let m;
        try { m = JSON.parse(answer); } catch { m = { ok: false, error: 'invalid answer from the host' }; }
        m.id = id;
        reply(m);
      },
      (error) => reply({ id, ok: false, error: error && error.message !== undefined ? error.message : String(error) }),
    );
  });
  window.__zelmoraRelay = Object.freeze({ deliver(channel, payload) { reply({ channel, payload }); } });
})();)JS";

// Takes over plain left clicks on links that would open a new window: target _blank, or Ctrl or
// Shift held. Other clicks keep their normal effect. Listening on the window in the bubbling phase
// lets the page's own handlers cancel first, and composedPath also finds links inside open shadow
// trees. Addresses outside the four listed schemes are left alone; a failed open is ignored.
const char kLinkInterceptionScript[] = R"JS((() => {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (el) => el instanceof Element && el.tagName === 'A' && el.hasAttribute('href'));
    if (!anchor) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try { url = new URL(anchor.href, window.location.href); } catch { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    const host = window.__ZELMORA_HOST__;
    if (host) host.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();)JS";

}  // namespace zelmora::platform
