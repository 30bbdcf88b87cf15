// Injected by the host into its isolated script world ("zelmora") of the top frame at document
// start. Only this world sees the host's message handler, so no frame's page scripts can post to
// it; the relay passes the page's calls (events from page-bridge.ts) to the handler and its
// answers back, and the host delivers channel messages through window.__zelmoraRelay.deliver.
// A classic script: no import or export.
(() => {
  interface Handler {
    postMessage(text: string): Promise<string>;
  }
  type RelayWindow = {
    webkit?: { messageHandlers?: { zelmora?: Handler } };
    __zelmoraRelay?: { deliver(channel: number, payload: unknown): void };
  };

  const w = window as unknown as RelayWindow;
  const handler = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.zelmora;
  if (!handler) return;
  const reply = (m: Record<string, unknown>) =>
    document.dispatchEvent(new CustomEvent('zelmora-host-reply', { detail: JSON.stringify(m) }));
  document.addEventListener('zelmora-host-call', (event) => {
    const text: unknown = (event as CustomEvent).detail;
    if (typeof text !== 'string') return;
    let id: unknown;
    try {
      id = JSON.parse(text).id;
    } catch {
      return;
    }
    handler.postMessage(text).then(
      (answer) => {
        let m: Record<string, unknown>;
        try {
          m = JSON.parse(answer);
        } catch {
          m = { ok: false, error: 'invalid answer from the host' };
        }
        m.id = id;
        reply(m);
      },
      (error) =>
        reply({
          id,
          ok: false,
          error: error && error.message !== undefined ? error.message : String(error),
        }),
    );
  });
  w.__zelmoraRelay = Object.freeze({
    deliver(channel: number, payload: unknown) {
      reply({ channel, payload });
    },
  });
})();
