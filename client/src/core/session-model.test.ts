import { describe, expect, it } from 'vitest';
import { DEFAULT_LOCATION, mapLoginData, tokenOf } from './session-model';

describe('login answer mapping', () => {
  it('splits a three-word name and prefers the first role over role', () => {
    const { user } = mapLoginData(
      { user: { name: 'Asha  Rani Verma', roles: [{ name: 'Manager' }], role: 'Cashier' } },
      'typed@x.in',
    );
    expect(user).toMatchObject({
      first_name: 'Asha',
      last_name: 'Rani Verma',
      role: 'Manager',
      email: 'typed@x.in',
      id: 1,
    });
  });

  it.each([
    ['numeric locations copy the default outlet', { locations: [3, 7] }, [3, 7], 3],
    ['locations from the user object', { user: { locations: [{ id: 9, name: 'A' }] } }, [9], 9],
    ['no locations give the default outlet', {}, [1], 1],
    ['empty locations give the default outlet', { locations: [] }, [1], 1],
  ])('%s', (_n, data, ids, selected) => {
    const { locations, selectedLocationId } = mapLoginData(data, 'e');
    expect(locations.map((l) => l.id)).toEqual(ids);
    expect(selectedLocationId).toBe(selected);
    if (typeof (data as { locations?: unknown[] }).locations?.[0] === 'number') {
      expect(locations[1]).toEqual({ ...DEFAULT_LOCATION, id: 7 });
    }
  });

  it('takes the business from user fields first, then the business object', () => {
    const { business } = mapLoginData(
      {
        user: { business_id: 12, email: 'u@b.in' },
        business: { id: 99, name: 'Dosa Co', slug: 'dosa', phone: '+91 11111 22222' },
      },
      'e',
    );
    expect(business).toMatchObject({
      id: 12,
      name: 'Dosa Co',
      slug: 'dosa',
      email: 'u@b.in',
      phone: '+91 11111 22222',
      legal_name: 'Zelmora Hospitality Private Limited',
      status: 'active',
    });
  });

  it.each([
    ['a one-word name', { user: { name: 'Admin' }, business: { name: 'Cafe' } }],
    [
      "the server's empty surname and phone",
      { user: { name: 'Admin', first_name: 'Admin', last_name: '' }, business: { phone: '' } },
    ],
  ])('invents no surname or phone from %s', (_n, data) => {
    const { user, business } = mapLoginData(data, 'admin@cafe.in');
    expect([user.first_name, user.last_name, business.phone]).toEqual(['Admin', '', '']);
  });

  it.each([
    [{ token: 't1' }, 't1'],
    [{ access_token: 'a', token: 't' }, 'a'],
    [{ access_token: '   ' }, null],
    [null, null],
  ])('token of %j is %s', (data, token) => expect(tokenOf(data)).toBe(token));
});
