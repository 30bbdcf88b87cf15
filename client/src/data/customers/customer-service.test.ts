import { afterEach, describe, expect, it } from 'vitest';
import { setDemoMode } from '@/core/data-scope';
import { CustomerService } from './customer-service';
import { FakeApi, memoryCache, ok } from '../test-fakes';

const serverList = ok({
  customers: [
    { id: 50, phone: '+91 70000 11111', loyalty_points: '40' },
    { id: 51, name: 'No Phone', phone: '' },
  ],
});

describe('CustomerService.lookupByPhone', () => {
  afterEach(() => setDemoMode(false));

  it.each([
    ['country code with blanks', '+91 99887 76655', 3],
    ['a formatted number', '(912) 345-6780', 2],
    ['the trunk prefix', '0 98765 43210', 1],
  ])('finds a sample customer in the demo by %s', async (_name, phone, id) => {
    setDemoMode(true);
    const api = new FakeApi();
    const found = await new CustomerService(api, memoryCache()).lookupByPhone(phone);
    expect(found?.id).toBe(id);
    expect(api.calls).toHaveLength(0);
  });

  it('never matches a sample guest in a real session', async () => {
    const api = new FakeApi().on('GET', '/v2/customers', ok({ customers: [] }));
    expect(await new CustomerService(api, memoryCache()).lookupByPhone('9876543210')).toBeNull();
  });

  it.each(['98-7', '98765', '987654321', '98765432101'])(
    'asks nothing for the incomplete number %s',
    async (phone) => {
      setDemoMode(true);
      const api = new FakeApi();
      expect(await new CustomerService(api, memoryCache()).lookupByPhone(phone)).toBeNull();
      expect(api.calls).toHaveLength(0);
    },
  );

  it('adds a customer found on the server and finds it again without a request', async () => {
    const api = new FakeApi().on('GET', '/v2/customers', serverList);
    const customers = new CustomerService(api, memoryCache());
    expect(await customers.lookupByPhone('7000011111')).toMatchObject({
      id: 50,
      name: 'Customer',
      tier_name: 'Regular',
      loyalty_points: 40,
      points_monetary_value: 40,
      tags: [],
    });
    expect(await customers.lookupByPhone('70000 11111')).toMatchObject({ id: 50 });
    expect(await customers.lookupByPhone('9999911111')).toBeNull();
    expect(api.callsTo('GET')).toHaveLength(2);
  });
});

describe('CustomerService saves and lists', () => {
  afterEach(() => setDemoMode(false));

  it('updates the customer with the same phone digits instead of adding one', async () => {
    setDemoMode(true);
    const customers = new CustomerService(new FakeApi(), memoryCache());
    const saved = await customers.createOrUpdateCustomer({
      name: 'Aarav M.',
      phone: '+91 98765 43210',
    });
    expect(saved).toMatchObject({ id: 1, name: 'Aarav M.', tier_name: 'VIP' });
    expect(await customers.searchCustomers('')).toHaveLength(4);
  });

  it('gives a new guest the tag "New Guest" and one order, and posts name and phone', async () => {
    const api = new FakeApi();
    const customers = new CustomerService(api, memoryCache());
    const saved = await customers.createOrUpdateCustomer({ name: 'Zoya', phone: '8000012345' });
    expect(saved).toMatchObject({ tags: ['New Guest'], total_orders: 1, tier_name: 'Regular' });
    expect(api.callsTo('POST', '/v2/customers')[0].body).toEqual({
      name: 'Zoya',
      phone: '8000012345',
    });
    expect((await customers.searchCustomers('zoya')).map((c) => c.id)).toEqual([saved.id]);
  });

  it('never matches a stored empty phone', async () => {
    const api = new FakeApi().on('GET', '/v2/customers', serverList);
    const customers = new CustomerService(api, memoryCache());
    const list = await customers.getCustomers(true);
    expect(list[1]).toMatchObject({ phone: '', tags: ['Guest'] });
    expect(list[1]).not.toHaveProperty('email');
    expect(await customers.lookupByPhone('12345')).toBeNull();
  });

  it('reads loyalty points, 0 when the server is down', async () => {
    expect(await new CustomerService(new FakeApi(), memoryCache()).getCustomerLoyalty(1)).toEqual({
      current_points: 0,
      history: [],
    });
    const api = new FakeApi().on(
      'GET',
      '/v2/loyalty/points/1',
      ok({ customer_loyalty: { current_points: '120' }, history: [{ points: 5 }] }),
    );
    expect(await new CustomerService(api, memoryCache()).getCustomerLoyalty(1)).toEqual({
      current_points: 120,
      history: [{ points: 5 }],
    });
  });
});
