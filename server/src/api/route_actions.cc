/*
 * Keeps the table that gives, for a method and route pattern, the action a member's role must
 * allow, and looks up one row of it. The table is built once at startup and afterwards only read,
 * so concurrent lookups need no lock. A lookup takes the pattern as registered, with its {id} left
 * in, and hands back a copy of the row; letting the request through or refusing it is up to the
 * caller. Five of the session rows also set while_locked, and the remaining rows leave it at its
 * default of false.
 */
#include "server/src/api/route_actions.h"

#include <vector>

namespace zelmora::api {

namespace {

// Rows for routes not registered yet are harmless: only registered routes are looked up.
const std::vector<RouteAction> kRouteActions = {
    // Session and PIN sign-in.
    {"POST", "/v2/auth/logout", kAnyRole, true},
    {"GET", "/v2/auth/permissions", kAnyRole, true},
    {"GET", "/v2/auth/pin/staff", kAnyRole, true},
    {"POST", "/v2/auth/pin", kAnyRole, true},
    {"POST", "/v2/auth/lock", kAnyRole, true},
    {"POST", "/v2/auth/approve", kAnyRole},
    // Orders and payments. Cancelling checks order.void_kot and order.cancel_paid in the store.
    {"GET", "/v2/orders", "order.take"},
    {"POST", "/v2/orders", "order.take"},
    {"POST", "/v2/orders/quote", "order.take"},
    {"GET", "/v2/orders/{id}", "order.take"},
    {"PUT", "/v2/orders/{id}/status", "order.take"},
    {"POST", "/v2/orders/{id}/cancel", "order.take"},
    {"POST", "/v2/orders/{id}/split-bill", "payment.take"},
    {"POST", "/v2/orders/{id}/refund", "payment.refund"},
    {"GET", "/v2/payments", "payment.take"},
    {"POST", "/v2/payments", "payment.take"},
    // Menu.
    {"GET", "/v2/menu", "menu.view"},
    {"POST", "/v2/menu/categories", "menu.edit"},
    {"PUT", "/v2/menu/categories/{id}", "menu.edit"},
    {"DELETE", "/v2/menu/categories/{id}", "menu.edit"},
    {"PUT", "/v2/menu/categories/{id}/item-order", "menu.edit"},
    {"GET", "/v2/menu/items/{id}", "menu.view"},
    {"POST", "/v2/menu/items", "menu.edit"},
    {"PUT", "/v2/menu/items/{id}", "menu.edit"},
    {"DELETE", "/v2/menu/items/{id}", "menu.edit"},
    {"GET", "/v2/tax/rates", "menu.view"},
    // Menu management: menus, add-on groups, tags, tax groups, prices, bulk work, import, the
    // menu audit trail and settings.
    {"GET", "/v2/menus", "menu.view"},
    {"POST", "/v2/menus", "menu.edit"},
    {"PUT", "/v2/menus/{id}", "menu.edit"},
    {"DELETE", "/v2/menus/{id}", "menu.edit"},
    {"POST", "/v2/menus/{id}/publish", "menu.edit"},
    {"POST", "/v2/menus/{id}/unpublish", "menu.edit"},
    {"GET", "/v2/menu/addon-groups", "menu.view"},
    {"POST", "/v2/menu/addon-groups", "menu.edit"},
    {"PUT", "/v2/menu/addon-groups/{id}", "menu.edit"},
    {"DELETE", "/v2/menu/addon-groups/{id}", "menu.edit"},
    {"POST", "/v2/menu/addon-groups/{id}/attach", "menu.edit"},
    {"POST", "/v2/menu/addon-groups/{id}/detach", "menu.edit"},
    {"GET", "/v2/menu/tags", "menu.view"},
    {"POST", "/v2/menu/tags", "menu.edit"},
    {"PUT", "/v2/menu/tags/{id}", "menu.edit"},
    {"DELETE", "/v2/menu/tags/{id}", "menu.edit"},
    {"POST", "/v2/menu/tags/{id}/attach", "menu.edit"},
    {"POST", "/v2/menu/tags/{id}/detach", "menu.edit"},
    {"GET", "/v2/menu/tax-groups", "menu.view"},
    {"GET", "/v2/menu/prices", "menu.view"},
    {"PUT", "/v2/menu/prices", "menu.edit"},
    {"POST", "/v2/menu/items/bulk", "menu.edit"},
    {"POST", "/v2/menu/import", "menu.edit"},
    {"GET", "/v2/menu/audit", "menu.view"},
    {"GET", "/v2/menu/settings", "menu.view"},
    {"PUT", "/v2/menu/items/{id}/image", "menu.edit"},
    {"GET", "/v2/menu/items/{id}/image", "menu.view"},
    {"PUT", "/v2/menu/settings", "menu.edit"},
    // Floor.
    {"GET", "/v2/tables", "floor.manage"},
    {"POST", "/v2/tables", "floor.manage"},
    {"PUT", "/v2/tables/{id}", "floor.manage"},
    {"DELETE", "/v2/tables/{id}", "floor.manage"},
    {"GET", "/v2/reservations", "floor.manage"},
    {"POST", "/v2/reservations", "floor.manage"},
    {"GET", "/v2/waitlist", "floor.manage"},
    {"POST", "/v2/waitlist", "floor.manage"},
    {"PUT", "/v2/waitlist/{id}/status", "floor.manage"},
    // Kitchen.
    {"GET", "/v2/kitchen/tickets", "kitchen.view"},
    {"PUT", "/v2/kitchen/tickets/{id}/status", "kitchen.update"},
    // Customers.
    {"GET", "/v2/customers", "customer.view"},
    {"GET", "/v2/customers/{id}", "customer.view"},
    {"POST", "/v2/customers", "customer.edit"},
    {"PUT", "/v2/customers/{id}", "customer.edit"},
    {"GET", "/v2/loyalty/points/{id}", "customer.view"},
    // Inventory, recipes, suppliers.
    {"GET", "/v2/recipes", "inventory.view"},
    {"GET", "/v2/recipes/{id}", "inventory.view"},
    {"POST", "/v2/recipes", "inventory.edit"},
    {"PUT", "/v2/recipes/{id}", "inventory.edit"},
    {"DELETE", "/v2/recipes/{id}", "inventory.edit"},
    {"GET", "/v2/recipes/unmapped", "inventory.view"},
    {"GET", "/v2/inventory/settings", "inventory.view"},
    {"PUT", "/v2/inventory/settings", "inventory.edit"},
    {"GET", "/v2/inventory/variance", "inventory.view"},
    {"GET", "/v2/inventory/stores", "inventory.view"},
    {"POST", "/v2/inventory/stores", "inventory.edit"},
    {"GET", "/v2/inventory/items", "inventory.view"},
    {"GET", "/v2/inventory/items/{id}", "inventory.view"},
    {"POST", "/v2/inventory/items", "inventory.edit"},
    {"PUT", "/v2/inventory/items/{id}", "inventory.edit"},
    {"DELETE", "/v2/inventory/items/{id}", "inventory.edit"},
    {"GET", "/v2/inventory/adjustments", "inventory.view"},
    {"POST", "/v2/inventory/adjustments", "inventory.edit"},
    {"GET", "/v2/inventory/transfers", "inventory.view"},
    {"POST", "/v2/inventory/transfers", "inventory.edit"},
    {"GET", "/v2/suppliers", "inventory.view"},
    {"POST", "/v2/suppliers", "inventory.edit"},
    {"GET", "/v2/inventory/purchase-orders", "inventory.view"},
    {"GET", "/v2/inventory/purchase-orders/{id}", "inventory.view"},
    {"POST", "/v2/inventory/purchase-orders", "inventory.edit"},
    {"POST", "/v2/inventory/purchase-orders/{id}/send", "inventory.edit"},
    {"POST", "/v2/inventory/purchase-orders/{id}/receive", "inventory.edit"},
    // Staff and the audit trail.
    {"GET", "/v2/staff", "staff.view"},
    {"POST", "/v2/staff", "staff.manage"},
    {"GET", "/v2/staff/{id}", "staff.view"},
    {"PUT", "/v2/staff/{id}", "staff.manage"},
    {"GET", "/v2/audit/manager", "audit.view"},
    // Outlets, printers, hours, licence documents.
    {"GET", "/v2/outlets", kAnyRole},
    {"POST", "/v2/outlets", "outlet.manage"},
    {"GET", "/v2/outlets/{id}", kAnyRole},
    {"PUT", "/v2/outlets/{id}", "outlet.manage"},
    {"GET", "/v2/printers", kAnyRole},
    {"POST", "/v2/printers", "printer.manage"},
    {"GET", "/v2/printers/{id}", kAnyRole},
    {"PUT", "/v2/printers/{id}", "printer.manage"},
    {"DELETE", "/v2/printers/{id}", "printer.manage"},
    {"GET", "/v2/operating-hours", kAnyRole},
    {"PUT", "/v2/operating-hours", "outlet.manage"},
    {"GET", "/v2/compliance/documents", "outlet.manage"},
    {"POST", "/v2/compliance/documents", "outlet.manage"},
    {"GET", "/v2/compliance/documents/{id}", "outlet.manage"},
    {"PUT", "/v2/compliance/documents/{id}", "outlet.manage"},
    {"DELETE", "/v2/compliance/documents/{id}", "outlet.manage"},
    // Cash register shifts: a cashier runs one; closing it is a manager's.
    {"GET", "/v2/shifts", "shift.operate"},
    {"GET", "/v2/shifts/current", "shift.operate"},
    {"GET", "/v2/shifts/{id}", "shift.operate"},
    {"POST", "/v2/shifts", "shift.operate"},
    {"POST", "/v2/shifts/{id}/movements", "shift.operate"},
    {"POST", "/v2/shifts/{id}/close", "shift.close"},
    // Finance, invoices, tax reports, credit notes.
    {"GET", "/v2/finance/expenses", "finance.view"},
    {"POST", "/v2/finance/expenses", "finance.edit"},
    {"GET", "/v2/finance/expenses/{id}", "finance.view"},
    {"DELETE", "/v2/finance/expenses/{id}", "finance.edit"},
    {"GET", "/v2/finance/expense-categories", "finance.view"},
    {"GET", "/v2/finance/ledgers", "finance.view"},
    {"POST", "/v2/finance/ledgers", "finance.edit"},
    {"GET", "/v2/finance/bank-accounts", "finance.view"},
    {"POST", "/v2/finance/bank-accounts", "finance.edit"},
    {"GET", "/v2/finance/insights", "finance.view"},
    {"GET", "/v2/invoices", "finance.view"},
    {"GET", "/v2/invoices/{id}", "finance.view"},
    {"GET", "/v2/tax/gstr1-report", "finance.view"},
    {"GET", "/v2/tax/gstr1-report/export", "finance.view"},
    {"GET", "/v2/tax/gstr1-return", "finance.view"},
    // A tax invoice for a paid order with the buyer's GSTIN is issued at the counter.
    {"POST", "/v2/invoices", "payment.take"},
    {"GET", "/v2/credit-notes", "finance.view"},
    {"POST", "/v2/credit-notes", "payment.refund"},
    {"GET", "/v2/credit-notes/{id}", "finance.view"},
};

}  // namespace

// Compares both texts exactly: {id} is plain text here, not a wildcard, so the caller passes the
// registered pattern and not the request's path. POST with "/v2/orders/{id}/cancel" gives
// order.take, while "/v2/orders/17/cancel" gives nullopt. The answer is a copy whose string_views
// point at the table's string literals, which last as long as the program, so it may be kept after
// the arguments are gone. The table is filled at run time during startup, so a static initialiser
// in another source file must not call this: the rows may not be there yet.
std::optional<RouteAction> route_action(std::string_view method, std::string_view pattern) {
  // The scan stops at the first hit, so row order matters only for duplicates: of two rows with
  // the same method and pattern the upper one decides and the lower one is never reached. To
  // change a route's action, edit its row rather than adding a second one further down. Similar
  // paths do not compete: "/v2/shifts/current" and "/v2/shifts/{id}" are different texts, and each
  // finds its own row wherever it stands.
  for (const auto& r : kRouteActions) {
    // Both parts must match because one pattern can need different actions: GET on "/v2/invoices"
    // needs finance.view, but POST on it needs payment.take. Case and length count, so "post", a
    // trailing slash or another placeholder name such as {order_id} finds nothing.
    if (r.method == method && r.pattern == pattern) return r;
  }
  // A missing row is not the same as kAnyRole, which comes back as a normal row; a caller must not
  // read nullopt as open to everyone. A known path under another method also ends here, such as
  // DELETE on "/v2/orders", which has only GET and POST rows. A new route therefore needs one row
  // for each method it is registered with.
  return std::nullopt;
}

}  // namespace zelmora::api
