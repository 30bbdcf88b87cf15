/**
 * Whether the screens show live answers or the last answers kept from the server. A read that
 * could not reach the server and showed kept data reports the time that data was fetched;
 * the next answer from the server clears it.
 */
export interface ConnectionStatus {
  /** When the oldest data on show was fetched (ms since the epoch); null while live. */
  offlineDataAt: number | null;
}

let status: ConnectionStatus = { offlineDataAt: null };
const listeners = new Set<() => void>();

function publish(next: ConnectionStatus): void {
  status = next;
  for (const listener of listeners) listener();
}

export function reportOffline(dataAt: number): void {
  const current = status.offlineDataAt;
  if (current !== null && current <= dataAt) return;
  publish({ offlineDataAt: dataAt });
}

export function reportOnline(): void {
  if (status.offlineDataAt !== null) publish({ offlineDataAt: null });
}

export function getConnectionStatus(): ConnectionStatus {
  return status;
}

export function subscribeConnectionStatus(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
