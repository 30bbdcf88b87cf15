/** True when the page runs inside the desktop host (its bridge object is present). */
export function isInsideHost(): boolean {
  return (
    typeof window !== 'undefined' &&
    (window as unknown as Record<string, unknown>).__ZELMORA_HOST__ != null
  );
}
