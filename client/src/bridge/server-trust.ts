// The owner's trust in the certificate of a server on the restaurant's network that the system
// does not vouch for: the host checks it and keeps a pin of the one the owner trusted.
import { invokeCommand } from './invoke';

/** What the host found about the certificate of an https server. */
export type CertificateCheck =
  /** The system trusts it, or it is the one pinned for the address. */
  | { kind: 'trusted' }
  /** First contact: the owner must compare the fingerprint with the one the server printed. */
  | { kind: 'untrusted'; address: string; fingerprint: string }
  /** A certificate other than the pinned one: refused; message names both fingerprints. */
  | { kind: 'changed'; message: string }
  /** The check itself failed (server unreachable, no host): nothing to ask the owner. */
  | { kind: 'unknown'; message: string };

const UNTRUSTED = /^untrusted certificate: (\S+) ((?:[0-9A-F]{2}:){31}[0-9A-F]{2})$/;
const CHANGED = /^The certificate of \S+ has changed \(trusted .+, now .+\)$/;

/** The host's refusal text of a failed trust call. */
export function refusalText(error: unknown): string {
  if (typeof error === 'string') return error;
  return error instanceof Error ? error.message : '';
}

/** Reads the host's refusal texts: the typed ones become their kinds. */
export function certificateCheckOf(error: unknown): CertificateCheck {
  const message = refusalText(error);
  const untrusted = UNTRUSTED.exec(message);
  if (untrusted) return { kind: 'untrusted', address: untrusted[1], fingerprint: untrusted[2] };
  if (CHANGED.test(message)) return { kind: 'changed', message };
  return { kind: 'unknown', message };
}

/** Asks the host to shake hands with the server at `url` (an https:// address); sends nothing. */
export async function checkServerCertificate(url: string): Promise<CertificateCheck> {
  try {
    await invokeCommand('plugin:http|check_certificate', { address: url });
    return { kind: 'trusted' };
  } catch (error) {
    return certificateCheckOf(error);
  }
}

/**
 * Pins the certificate of the server at `url`, provided it still shows `fingerprint` (the one
 * the owner compared). Rejects with the host's text otherwise.
 */
export async function trustServerCertificate(url: string, fingerprint: string): Promise<void> {
  await invokeCommand('plugin:http|trust_certificate', { address: url, fingerprint });
}
