import { describe, expect, it } from 'vitest';
import { filterNavGroups } from './modules';
import {
  BUILT_IN_TABLE,
  can,
  canOpenPage,
  needsDiscountApproval,
  staffOf,
  tableOf,
  type Action,
} from './permissions';

const actionsOf = (role: string) => BUILT_IN_TABLE.roles.find((r) => r.name === role)!.actions;

// What each role sees of the controls that matter at the counter and in the back office.
const VISIBLE: [Action, string[]][] = [
  ['staff.manage', ['owner', 'manager']],
  ['outlet.manage', ['owner', 'manager']],
  ['audit.view', ['owner', 'manager']],
  ['finance.view', ['owner', 'manager']],
  ['menu.edit', ['owner', 'manager']],
  ['payment.refund', ['owner', 'manager']],
  ['order.cancel_paid', ['owner', 'manager']],
  ['order.void_kot', ['owner', 'manager']],
  ['discount.override', ['owner', 'manager']],
  ['order.take', ['owner', 'manager', 'cashier', 'captain']],
  ['payment.take', ['owner', 'manager', 'cashier']],
  ['kitchen.update', ['owner', 'manager', 'kitchen']],
  ['menu.view', ['owner', 'manager', 'cashier', 'captain', 'kitchen']],
];

describe('the permission table', () => {
  it.each(VISIBLE)('%s is open to exactly %j', (action, roles) => {
    const allowed = BUILT_IN_TABLE.roles.filter((r) => can(r.actions, action)).map((r) => r.name);
    expect(allowed).toEqual(roles);
  });

  it('hides nothing when the server sent no list', () => {
    expect(can(null, 'staff.manage')).toBe(true);
    expect(can(undefined, 'finance.edit')).toBe(true);
    expect(can([], 'order.take')).toBe(false);
  });

  it.each([
    ['owner', ['admin_mgmt', 'finance_ai', 'menu_management', 'operations_pos']],
    ['cashier', ['operations_pos', 'menu_management', 'kitchen_kds']],
    ['kitchen', ['kitchen_kds', 'menu_management']],
  ])('lists for a %s the modules %j among others', (role, modules) => {
    const shown = filterNavGroups('', (p) => canOpenPage(actionsOf(role), p)).flatMap((g) =>
      g.modules.map((m) => m.id),
    );
    for (const m of modules) expect(shown).toContain(m);
    if (role !== 'owner') expect(shown).not.toContain('admin_mgmt');
  });

  it.each([
    ['cashier', ['shifts']],
    ['captain', []],
    ['kitchen', []],
  ])('opens to a %s of the finance module only %j', (role, pages) => {
    const finance = filterNavGroups('', (p) => canOpenPage(actionsOf(role), p))
      .flatMap((g) => g.modules)
      .find((m) => m.id === 'finance_ai');
    expect(finance?.items.map((p) => p.id) ?? []).toEqual(pages);
  });

  it('gives a cashier the menu to look at but none of its editing pages', () => {
    const menu = filterNavGroups('', (p) => canOpenPage(actionsOf('cashier'), p))
      .flatMap((g) => g.modules)
      .find((m) => m.id === 'menu_management')!;
    expect(menu.items.map((p) => p.id)).toEqual(['menu_dashboard', 'menu_preview']);
  });

  it.each([
    ['cashier at exactly 10 %', 'cashier', 100, 1000, 10, false],
    ['cashier at 15 %', 'cashier', 150, 1000, 10, true],
    ['cashier one paisa above', 'cashier', 100.01, 1000, 10, true],
    ['cashier with a threshold of 0', 'cashier', 1, 1000, 0, true],
    ['manager at 50 %', 'manager', 500, 1000, 10, false],
    ['cashier with no subtotal', 'cashier', 0, 0, 10, false],
  ])('%s needs approval: %s', (_name, role, discount, subtotal, threshold, needed) => {
    expect(needsDiscountApproval(actionsOf(role), discount, subtotal, threshold)).toBe(needed);
  });

  it('reads the server’s table and the acting member, with defaults for what is missing', () => {
    expect(tableOf({ roles: [{ name: 'cashier', actions: ['order.take', 3] }] })).toEqual({
      roles: [{ name: 'cashier', label: 'POS Cashier', actions: ['order.take'] }],
      discountThresholdPercent: 10,
      idleLockMinutes: 5,
    });
    expect(
      tableOf({ roles: [], discount_threshold_percent: 0, idle_lock_minutes: 2 }),
    ).toMatchObject({ discountThresholdPercent: 0, idleLockMinutes: 2 });
    expect(tableOf({})).toBeUndefined();
    expect(staffOf({ id: 3, name: 'Ravi', role: 'cashier' })).toEqual({
      id: 3,
      name: 'Ravi',
      role: 'cashier',
      role_label: 'POS Cashier',
    });
    expect(staffOf({ id: 3 })).toBeUndefined();
  });
});
