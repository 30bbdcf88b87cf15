// The built client (client/dist) served over http on a free loopback port, with unknown
// paths falling back to index.html, as a plain browser sees it during development.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { preview, type PreviewServer } from 'vite';
import { freePort } from './back-end';

const clientRoot = fileURLToPath(new URL('../..', import.meta.url));

export interface ServedClient {
  origin: string;
  close(): Promise<void>;
}

export async function serveBuiltClient(): Promise<ServedClient> {
  if (!existsSync(join(clientRoot, 'dist/index.html'))) {
    throw new Error('client/dist is missing: build the client first (make build)');
  }
  const port = await freePort();
  const server: PreviewServer = await preview({
    root: clientRoot,
    configFile: join(clientRoot, 'vite.config.ts'),
    logLevel: 'error',
    preview: { port, strictPort: true, host: '127.0.0.1' },
  });
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.httpServer.close(() => done())),
  };
}
