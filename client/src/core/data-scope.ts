import { apiClient } from './api-client';

/**
 * Whose data the terminal shows. The built-in samples belong to the demo alone; a session
 * signed in to a real server sees only that business's and outlet's records. Services read
 * the scope when they act, so a demo session, a login or an outlet switch takes effect at once.
 */
let demo = false;
const listeners = new Set<() => void>();

export function isDemoMode(): boolean {
  return demo;
}

export function setDemoMode(on: boolean): void {
  if (demo === on) return;
  demo = on;
  for (const listener of listeners) listener();
}

export function onDemoModeChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** "demo", or the business and outlet of the session ("b3.l7"); cache keys start with it. */
export function scopeKey(): string {
  if (demo) return 'demo';
  const { businessId, locationId } = apiClient.getConfig();
  return `b${businessId ?? '-'}.l${locationId ?? '-'}`;
}

/**
 * A service's own copy of some records that belongs to one scope: read in another scope it
 * starts again from `initial` (the samples in the demo, nothing for a real outlet), so an
 * outlet switch never shows the previous outlet's records and live data never holds samples.
 */
export class ScopedValue<T> {
  private key: string | null = null;
  private value!: T;

  constructor(private readonly initial: (demo: boolean) => T) {}

  get(): T {
    const key = scopeKey();
    if (key !== this.key) {
      this.key = key;
      this.value = this.initial(demo);
    }
    return this.value;
  }

  set(value: T): void {
    this.key = scopeKey();
    this.value = value;
  }
}
