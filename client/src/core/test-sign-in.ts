/**
 * For component tests: a signed-in device whose acting member has `role` and `permissions` (and
 * `staff`'s id, name or label where a test needs that member), as the session code reads it
 * back from local storage.
 */
export function signInAs(
  role: string,
  permissions: string[],
  staff: { id?: number; name?: string; role_label?: string } = {},
): void {
  Object.entries({
    zelmora_auth_token: 'tok',
    zelmora_domain_input: 'localhost:9',
    zelmora_user_data: JSON.stringify({ first_name: 'Owner' }),
    zelmora_business_data: JSON.stringify({ id: 1, name: 'Dosa House' }),
    zelmora_acting_staff: JSON.stringify({
      staff: { id: 3, name: 'Ravi', role, role_label: role, ...staff },
      permissions,
    }),
  }).forEach(([k, v]) => localStorage.setItem(k, v));
}
