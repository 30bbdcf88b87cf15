// The host's updater family: a release check, the download with its progress events, the
// install, and the restart that follows it.
import { StreamChannel } from './channel';
import { HostResource } from './resource';
import { invokeCommand } from './invoke';

/** What the host answers for a release newer than the running program. */
export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string;
  body?: string;
  rawJson: Record<string, unknown>;
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: undefined };

export interface CheckOptions {
  headers?: HeadersInit;
  timeout?: number;
  proxy?: string;
  target?: string;
  allowDowngrades?: boolean;
}

/** Headers as the host reads them: a list of [name, value] pairs. */
function headerPairs(headers?: HeadersInit): [string, string][] | undefined {
  return headers === undefined ? undefined : [...new Headers(headers).entries()];
}

/** One available update, held by the host under its resource id. */
export class UpdateHandle extends HostResource {
  readonly currentVersion: string;
  readonly version: string;
  readonly date?: string;
  readonly body?: string;
  readonly rawJson: Record<string, unknown>;
  #downloaded: HostResource | undefined;

  constructor(metadata: UpdateMetadata) {
    super(metadata.rid);
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date;
    this.body = metadata.body;
    this.rawJson = metadata.rawJson;
  }

  /** Downloads and checks the package; its bytes stay with the host for install. */
  async download(
    onEvent?: (event: DownloadEvent) => void,
    options?: { headers?: HeadersInit },
  ): Promise<void> {
    const channel = new StreamChannel<DownloadEvent>(onEvent);
    const rid = await invokeCommand<number>('plugin:updater|download', {
      onEvent: channel,
      rid: this.rid,
      headers: headerPairs(options?.headers),
    });
    this.#downloaded = new HostResource(rid);
  }

  async install(): Promise<void> {
    if (!this.#downloaded) throw new Error('Update.install called before Update.download');
    await invokeCommand('plugin:updater|install', {
      updateRid: this.rid,
      bytesRid: this.#downloaded.rid,
    });
    this.#downloaded = undefined;
  }

  async downloadAndInstall(
    onEvent?: (event: DownloadEvent) => void,
    options?: { headers?: HeadersInit },
  ): Promise<void> {
    const channel = new StreamChannel<DownloadEvent>(onEvent);
    await invokeCommand('plugin:updater|download_and_install', {
      onEvent: channel,
      rid: this.rid,
      headers: headerPairs(options?.headers),
    });
  }

  /** Releases the downloaded bytes and the update itself. */
  override async close(): Promise<void> {
    await this.#downloaded?.close();
    this.#downloaded = undefined;
    await super.close();
  }
}

/** Asks the host for a newer release; null when there is none. */
export async function check(options?: CheckOptions): Promise<UpdateHandle | null> {
  const args = options ? { ...options, headers: headerPairs(options.headers) } : {};
  const metadata = await invokeCommand<UpdateMetadata | null>('plugin:updater|check', args);
  return metadata ? new UpdateHandle(metadata) : null;
}

export async function relaunch(): Promise<void> {
  await invokeCommand('plugin:process|restart');
}

export type UpdateCheckResult =
  | { available: true; currentVersion: string; version: string; body: string; date?: string }
  | { available: false; currentVersion?: string; error?: string };

export type ProgressCallback = (percent: number, downloaded: number, total: number) => void;

const DEFAULT_NOTES = 'A new update is available with performance improvements and bug fixes.';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The one place the client checks for, downloads and installs updates. */
export class UpdateService {
  #active: UpdateHandle | null = null;

  async checkForUpdates(): Promise<UpdateCheckResult> {
    try {
      const update = await check();
      this.#active = update;
      if (!update) return { available: false };
      return {
        available: true,
        currentVersion: update.currentVersion,
        version: update.version,
        date: update.date,
        body: update.body || DEFAULT_NOTES,
      };
    } catch (error) {
      console.warn('Update check failed:', error);
      this.#active = null;
      return { available: false, error: messageOf(error) };
    }
  }

  /** Downloads and installs the active update (checking first when there is none), then restarts. */
  async installAndRelaunch(onProgress?: ProgressCallback): Promise<boolean> {
    try {
      let update = this.#active;
      if (!update) {
        const result = await this.checkForUpdates();
        update = this.#active;
        if (!result.available || !update)
          throw new Error('No update is currently available to install.');
      }
      let downloaded = 0;
      let total = 0;
      await update.downloadAndInstall((event) => {
        if (event.event === 'Started') {
          total = event.data.contentLength ?? 0;
          onProgress?.(0, 0, total);
        } else if (event.event === 'Progress') {
          downloaded += event.data.chunkLength;
          onProgress?.(total > 0 ? Math.round((downloaded / total) * 100) : 0, downloaded, total);
        } else {
          onProgress?.(100, total, total);
        }
      });
      this.#active = null;
      await relaunch();
      return true;
    } catch (error) {
      console.warn('Failed to install update:', error);
      throw error;
    }
  }

  getActiveUpdate(): UpdateHandle | null {
    return this.#active;
  }
}

export const updateService = new UpdateService();
