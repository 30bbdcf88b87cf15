// A loopback TCP proxy that cuts connections at random: in the middle of a request, in the
// middle of an answer, or before anything passed. What the client sees is what a restaurant's
// flaky network does to it: a request may or may not have reached the back end.
import { createServer, connect, type Server, type Socket } from 'node:net';

export interface CuttingProxy {
  readonly port: number;
  /** Connections cut so far. */
  readonly cuts: () => number;
  close(): Promise<void>;
}

/** Forwards 127.0.0.1:<port> to 127.0.0.1:<target>; each chunk cuts its connection with `chance`. */
export async function startCuttingProxy(target: number, chance: number): Promise<CuttingProxy> {
  let cuts = 0;
  const open = new Set<Socket>();
  const server: Server = createServer((client) => {
    const upstream = connect(target, '127.0.0.1');
    open.add(client);
    open.add(upstream);
    const cut = () => {
      cuts++;
      client.destroy();
      upstream.destroy();
    };
    const pass = (from: Socket, to: Socket) =>
      from.on('data', (chunk) => {
        if (Math.random() < chance) {
          // Sometimes half the chunk gets through before the cut.
          if (Math.random() < 0.5) to.write(chunk.subarray(0, chunk.length >> 1));
          cut();
          return;
        }
        to.write(chunk);
      });
    pass(client, upstream);
    pass(upstream, client);
    for (const s of [client, upstream]) {
      s.on('error', () => {
        client.destroy();
        upstream.destroy();
      });
      s.on('close', () => {
        open.delete(s);
        client.end();
        upstream.end();
      });
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('proxy has no port');
  return {
    port: address.port,
    cuts: () => cuts,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of open) s.destroy();
        server.close(() => resolve());
      }),
  };
}
