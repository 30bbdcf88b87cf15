/**
 * Sign-in news for the parts below the session that must react to it without depending on
 * it (the outbox resumes sending after a new sign-in).
 */
const signedIn = new Set<() => void>();

export function onSignedIn(listener: () => void): () => void {
  signedIn.add(listener);
  return () => signedIn.delete(listener);
}

export function notifySignedIn(): void {
  for (const listener of signedIn) listener();
}
