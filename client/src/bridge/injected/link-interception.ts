// Injected by the host into the page world of its top frame at document start: hands new-window
// and modified clicks on web, mail and phone links to the opener instead of a second web view.
// A classic script: no import or export.
(() => {
  type HostWindow = { __ZELMORA_HOST__?: import('../invoke').HostBridge };
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event
      .composedPath()
      .find(
        (el): el is HTMLAnchorElement =>
          el instanceof Element && el.tagName === 'A' && el.hasAttribute('href'),
      );
    if (!anchor) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url: URL;
    try {
      url = new URL(anchor.href, window.location.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    const host = (window as HostWindow).__ZELMORA_HOST__;
    if (host) host.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
