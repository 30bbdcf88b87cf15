// Minimal stand-in until the HTTP bridge adapter lands: the host's permission set refuses
// the bridge, so callers always fall back to the web view's fetch.
export function hostFetch(_input: string | URL | Request, _init?: RequestInit): Promise<Response> {
  return Promise.reject('Command plugin:http|fetch not allowed by ACL');
}
