// Injected by the host, with --report-startup, into its own "zelmora-startup" world: tells the
// host when the entry page reached DOMContentLoaded (benchmarks read the line it prints).
// A classic script: no import or export.
(() => {
  type StartupWindow = {
    webkit: { messageHandlers: { startup: { postMessage(value: number): void } } };
  };
  document.addEventListener(
    'DOMContentLoaded',
    () => (window as unknown as StartupWindow).webkit.messageHandlers.startup.postMessage(1),
    { once: true },
  );
})();
