/**
 * For component tests: a signed-in device whose acting member has `role` and `permissions`, as
 * the session code reads it back from local storage.
 */
export function signInAs(role: string, permissions: string[]): void {
  Object.entries({
    zelmora_auth_token: 'tok',
    zelmora_domain_input: 'localhost:9',
    zelmora_user_data: JSON.stringify({ first_name: 'Owner' }),
    zelmora_business_data: JSON.stringify({ id: 1, name: 'Dosa House' }),
    zelmora_acting_staff: JSON.stringify({
      staff: { id: 3, name: 'Ravi', role, role_label: role },
      permissions,
    }),
  }).forEach(([k, v]) => localStorage.setItem(k, v));
}
