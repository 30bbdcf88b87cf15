#include "server/src/store/migrations.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zelmora::store {

namespace {

struct Migration {
  int version;
  const char* sql;  // statements separated by ";"; {{ID}} and {{REAL}} differ per dialect
};

// Money is stored in whole paise (INTEGER); times as ISO 8601 UTC texts, which sort in time
// order. Every tenant table carries business_id.
const std::vector<Migration> kMigrations = {
    {1, R"SQL(
CREATE TABLE businesses (
  id {{ID}}, slug TEXT NOT NULL UNIQUE, name TEXT NOT NULL, legal_name TEXT NOT NULL,
  email TEXT NOT NULL, phone TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE domains (host TEXT PRIMARY KEY, business_id BIGINT NOT NULL REFERENCES businesses(id));
CREATE TABLE locations (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  code TEXT NOT NULL, address_line1 TEXT NOT NULL, city TEXT NOT NULL, state TEXT NOT NULL,
  country TEXT NOT NULL, postal_code TEXT NOT NULL, currency TEXT NOT NULL,
  tax_jurisdiction TEXT NOT NULL);
CREATE TABLE users (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL, first_name TEXT NOT NULL, last_name TEXT NOT NULL,
  role TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users(id),
  business_id BIGINT NOT NULL, expires_at TEXT NOT NULL, revoked BIGINT NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL);
CREATE TABLE menu_categories (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  slug TEXT NOT NULL, description TEXT NOT NULL, sort_order BIGINT NOT NULL,
  is_active BIGINT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE addon_groups (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  min_selection BIGINT NOT NULL, max_selection BIGINT NOT NULL, options_json TEXT NOT NULL);
CREATE TABLE menu_items (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), category_id BIGINT NOT NULL,
  name TEXT NOT NULL, slug TEXT NOT NULL, description TEXT NOT NULL, price_paise BIGINT NOT NULL,
  hsn_sac_code TEXT NOT NULL, dietary_type TEXT NOT NULL, preparation_time_min BIGINT NOT NULL,
  image_url TEXT NOT NULL, is_available BIGINT NOT NULL, variants_json TEXT NOT NULL,
  addon_group_ids_json TEXT NOT NULL, deleted BIGINT NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
CREATE INDEX menu_items_business ON menu_items(business_id, category_id);
CREATE TABLE dining_tables (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  table_number TEXT NOT NULL, capacity BIGINT NOT NULL, area_id BIGINT NOT NULL,
  area_name TEXT NOT NULL, status TEXT NOT NULL, current_order_id BIGINT, guest_name TEXT,
  seated_at TEXT, pos_x {{REAL}} NOT NULL, pos_y {{REAL}} NOT NULL, width {{REAL}} NOT NULL,
  height {{REAL}} NOT NULL, shape TEXT NOT NULL);
CREATE TABLE reservations (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  table_id BIGINT, customer_name TEXT NOT NULL, customer_phone TEXT NOT NULL,
  customer_email TEXT NOT NULL, guest_count BIGINT NOT NULL, reservation_time TEXT NOT NULL,
  special_requests TEXT NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE waitlist (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  customer_name TEXT NOT NULL, customer_phone TEXT NOT NULL, party_size BIGINT NOT NULL,
  estimated_wait_min BIGINT NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE customers (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  phone TEXT NOT NULL, phone_digits TEXT NOT NULL, email TEXT NOT NULL,
  date_of_birth TEXT NOT NULL, anniversary_date TEXT NOT NULL, tier_name TEXT NOT NULL,
  tier_discount_percent {{REAL}} NOT NULL, loyalty_points BIGINT NOT NULL,
  lifetime_spend_paise BIGINT NOT NULL, total_orders BIGINT NOT NULL, tags_json TEXT NOT NULL,
  allergens_json TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE UNIQUE INDEX customers_phone ON customers(business_id, phone_digits) WHERE phone_digits <> '';
CREATE TABLE orders (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  order_number TEXT NOT NULL, order_type TEXT NOT NULL, table_id BIGINT,
  customer_name TEXT NOT NULL, customer_phone TEXT NOT NULL, customer_email TEXT NOT NULL,
  guest_count BIGINT NOT NULL, status TEXT NOT NULL, subtotal_paise BIGINT NOT NULL,
  discount_paise BIGINT NOT NULL, charge_paise BIGINT NOT NULL, cgst_paise BIGINT NOT NULL,
  sgst_paise BIGINT NOT NULL, tax_paise BIGINT NOT NULL, total_paise BIGINT NOT NULL,
  payment_status TEXT NOT NULL, notes TEXT NOT NULL, delivery_address TEXT NOT NULL,
  cancel_reason TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE INDEX orders_recent ON orders(business_id, location_id, created_at);
CREATE TABLE order_items (
  id {{ID}}, order_id BIGINT NOT NULL REFERENCES orders(id), business_id BIGINT NOT NULL,
  menu_item_id BIGINT NOT NULL, variant_id BIGINT, item_name TEXT NOT NULL,
  variant_name TEXT NOT NULL, quantity BIGINT NOT NULL, unit_price_paise BIGINT NOT NULL,
  total_price_paise BIGINT NOT NULL, notes TEXT NOT NULL, addons_json TEXT NOT NULL,
  status TEXT NOT NULL);
CREATE INDEX order_items_order ON order_items(order_id);
CREATE TABLE kitchen_tickets (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  order_id BIGINT NOT NULL REFERENCES orders(id), ticket_number TEXT NOT NULL,
  station_name TEXT NOT NULL, status TEXT NOT NULL, items_json TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX kitchen_tickets_location ON kitchen_tickets(business_id, location_id, status);
CREATE INDEX kitchen_tickets_order ON kitchen_tickets(order_id);
CREATE TABLE invoice_counters (
  location_id BIGINT NOT NULL, fy TEXT NOT NULL, last_value BIGINT NOT NULL,
  PRIMARY KEY (location_id, fy));
CREATE TABLE invoices (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  order_id BIGINT NOT NULL REFERENCES orders(id), invoice_number TEXT NOT NULL,
  invoice_date TEXT NOT NULL, subtotal_paise BIGINT NOT NULL, discount_paise BIGINT NOT NULL,
  charge_paise BIGINT NOT NULL, cgst_paise BIGINT NOT NULL, sgst_paise BIGINT NOT NULL,
  tax_paise BIGINT NOT NULL, total_paise BIGINT NOT NULL, status TEXT NOT NULL,
  created_at TEXT NOT NULL, UNIQUE (location_id, invoice_number));
CREATE UNIQUE INDEX invoices_order ON invoices(order_id);
CREATE TABLE payments (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  order_id BIGINT NOT NULL REFERENCES orders(id), invoice_id BIGINT NOT NULL,
  method TEXT NOT NULL, amount_paise BIGINT NOT NULL, status TEXT NOT NULL,
  transaction_reference TEXT NOT NULL, card_last4 TEXT NOT NULL, cash_tendered_paise BIGINT,
  change_paise BIGINT, created_at TEXT NOT NULL);
CREATE INDEX payments_order ON payments(order_id);
CREATE TABLE order_splits (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id),
  order_id BIGINT NOT NULL REFERENCES orders(id), split_type TEXT NOT NULL,
  splits_json TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE idempotency_keys (
  business_id BIGINT NOT NULL, scope TEXT NOT NULL, idem_key TEXT NOT NULL,
  request_hash TEXT NOT NULL, status_code BIGINT NOT NULL, response_json TEXT NOT NULL,
  created_at TEXT NOT NULL, PRIMARY KEY (business_id, scope, idem_key))
)SQL"},
    // Every change to an order bumps its version, so that a reader can tell from the window's
    // count and version sum whether an answer built earlier still holds.
    {2, R"SQL(
ALTER TABLE orders ADD COLUMN version BIGINT NOT NULL DEFAULT 0;
CREATE INDEX orders_recent_version ON orders(business_id, location_id, created_at, version)
)SQL"},
    // orders_recent_version serves every read that orders_recent served; one index less to
    // write with each order.
    {3, R"SQL(
DROP INDEX orders_recent
)SQL"},
    // The outlet's legal identity and business day; what an order was taken at and paid so far,
    // its customer and its document numbers; loyalty points a payment redeemed. Orders taken
    // before keep their receipt time as the taken time and the business day of India with a
    // cut-off at 04:00 (05:30 - 04:00 = 90 minutes after UTC).
    {4, R"SQL(
ALTER TABLE locations ADD COLUMN gstin TEXT NOT NULL DEFAULT '';
ALTER TABLE locations ADD COLUMN fssai_number TEXT NOT NULL DEFAULT '';
ALTER TABLE locations ADD COLUMN phone TEXT NOT NULL DEFAULT '';
ALTER TABLE locations ADD COLUMN state_code TEXT NOT NULL DEFAULT '';
ALTER TABLE locations ADD COLUMN timezone TEXT NOT NULL DEFAULT 'Asia/Kolkata';
ALTER TABLE locations ADD COLUMN day_cutoff_hour BIGINT NOT NULL DEFAULT 4;
ALTER TABLE orders ADD COLUMN customer_id BIGINT;
ALTER TABLE orders ADD COLUMN received_at TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN business_date TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN paid_paise BIGINT NOT NULL DEFAULT 0;
ALTER TABLE orders ADD COLUMN kot_number TEXT;
ALTER TABLE orders ADD COLUMN invoice_number TEXT;
UPDATE orders SET received_at = created_at, business_date = {{DATE_90_MIN_AFTER_CREATED}},
  paid_paise = CASE WHEN payment_status = 'paid' THEN total_paise ELSE 0 END,
  invoice_number = (SELECT MIN(i.invoice_number) FROM invoices i WHERE i.order_id = orders.id),
  kot_number = (SELECT MIN(k.ticket_number) FROM kitchen_tickets k WHERE k.order_id = orders.id);
ALTER TABLE payments ADD COLUMN loyalty_points_redeemed BIGINT NOT NULL DEFAULT 0;
ALTER TABLE payments ADD COLUMN loyalty_paise BIGINT NOT NULL DEFAULT 0;
CREATE TABLE kot_counters (location_id BIGINT PRIMARY KEY, last_value BIGINT NOT NULL)
)SQL"},
    // A deactivated user can no longer log in, and the tokens of one stop working.
    {5, R"SQL(
ALTER TABLE users ADD COLUMN active BIGINT NOT NULL DEFAULT 1
)SQL"},
    // Idempotency keys belong to the outlet and user that sent them. Keys stored before carry
    // outlet and user 0 and still answer a resend from anyone in their business.
    {7, R"SQL(
CREATE TABLE idempotency_keys_scoped (
  business_id BIGINT NOT NULL, scope TEXT NOT NULL, idem_key TEXT NOT NULL,
  location_id BIGINT NOT NULL, user_id BIGINT NOT NULL, request_hash TEXT NOT NULL,
  status_code BIGINT NOT NULL, response_json TEXT NOT NULL, created_at TEXT NOT NULL,
  PRIMARY KEY (business_id, scope, idem_key, location_id, user_id));
INSERT INTO idempotency_keys_scoped SELECT business_id, scope, idem_key, 0, 0, request_hash,
  status_code, response_json, created_at FROM idempotency_keys;
DROP TABLE idempotency_keys;
ALTER TABLE idempotency_keys_scoped RENAME TO idempotency_keys
)SQL"},
    // Failed logins, so that a restart keeps a lock-out.
    {9, R"SQL(
CREATE TABLE login_failures (
  limit_key TEXT PRIMARY KEY, window_start TEXT NOT NULL, failures BIGINT NOT NULL);
CREATE INDEX login_failures_window ON login_failures(window_start)
)SQL"},
    // Inventory: stores of an outlet, ingredients, the append-only movement ledger with a running
    // balance per ingredient and store, transfers, suppliers and purchase orders. Quantities are
    // whole thousandths of the unit's base (g, ml, pcs); costs paise per the ingredient's unit.
    {6, R"SQL(
CREATE TABLE inventory_stores (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  name TEXT NOT NULL, kind TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE UNIQUE INDEX inventory_stores_main ON inventory_stores(business_id, location_id)
  WHERE kind = 'main';
CREATE TABLE inventory_items (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  sku TEXT NOT NULL, category_id BIGINT NOT NULL, unit_id BIGINT NOT NULL,
  cost_paise BIGINT NOT NULL, min_milli BIGINT NOT NULL, deleted BIGINT NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL);
CREATE INDEX inventory_items_business ON inventory_items(business_id);
CREATE TABLE stock_balances (
  business_id BIGINT NOT NULL, store_id BIGINT NOT NULL REFERENCES inventory_stores(id),
  item_id BIGINT NOT NULL REFERENCES inventory_items(id), qty_milli BIGINT NOT NULL,
  PRIMARY KEY (store_id, item_id));
CREATE INDEX stock_balances_item ON stock_balances(business_id, item_id);
CREATE TABLE stock_movements (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  store_id BIGINT NOT NULL REFERENCES inventory_stores(id),
  item_id BIGINT NOT NULL REFERENCES inventory_items(id), kind TEXT NOT NULL,
  reference_type TEXT NOT NULL, reference_id BIGINT, qty_milli BIGINT NOT NULL,
  unit_id BIGINT NOT NULL, unit_cost_paise BIGINT NOT NULL, reason TEXT NOT NULL,
  created_by_user_id BIGINT NOT NULL, created_by_name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX stock_movements_location ON stock_movements(business_id, location_id, id);
CREATE INDEX stock_movements_reference ON stock_movements(business_id, reference_type, reference_id);
CREATE TABLE stock_transfers (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  from_store_id BIGINT NOT NULL, to_store_id BIGINT NOT NULL, status TEXT NOT NULL,
  created_by_name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE suppliers (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  contact_person TEXT NOT NULL, email TEXT NOT NULL, phone TEXT NOT NULL, gstin TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE TABLE purchase_orders (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  supplier_id BIGINT NOT NULL REFERENCES suppliers(id), po_number TEXT NOT NULL,
  status TEXT NOT NULL, total_paise BIGINT NOT NULL, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, UNIQUE (business_id, po_number));
CREATE TABLE purchase_order_lines (
  id {{ID}}, business_id BIGINT NOT NULL, po_id BIGINT NOT NULL REFERENCES purchase_orders(id),
  item_id BIGINT NOT NULL REFERENCES inventory_items(id), qty_milli BIGINT NOT NULL,
  received_milli BIGINT NOT NULL, unit_price_paise BIGINT NOT NULL);
CREATE INDEX purchase_order_lines_po ON purchase_order_lines(po_id)
)SQL"},
    // Recipes: what one batch of a dish (or one of its variants) takes from the inventory and
    // how many portions it yields; line quantities in thousandths of the unit's base.
    {8, R"SQL(
CREATE TABLE recipes (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id),
  menu_item_id BIGINT NOT NULL, variant_id BIGINT, name TEXT NOT NULL,
  yield_quantity {{REAL}} NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE INDEX recipes_dish ON recipes(business_id, menu_item_id);
CREATE TABLE recipe_lines (
  id {{ID}}, business_id BIGINT NOT NULL, recipe_id BIGINT NOT NULL REFERENCES recipes(id),
  item_id BIGINT NOT NULL REFERENCES inventory_items(id), qty_milli BIGINT NOT NULL,
  unit_id BIGINT NOT NULL);
CREATE INDEX recipe_lines_recipe ON recipe_lines(recipe_id)
)SQL"},
    // An outlet's set-up and the business's books: outlet status, printers, weekly hours (one
    // row per weekday, its slots as JSON), licence documents, expenses (categories are built in),
    // ledgers and bank accounts. Money in paise, dates "YYYY-MM-DD".
    {11, R"SQL(
ALTER TABLE locations ADD COLUMN status TEXT NOT NULL DEFAULT 'active';
CREATE TABLE printers (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id),
  location_id BIGINT NOT NULL REFERENCES locations(id), name TEXT NOT NULL,
  connection TEXT NOT NULL, address TEXT NOT NULL, port BIGINT NOT NULL, device TEXT NOT NULL,
  queue TEXT NOT NULL, paper_mm BIGINT NOT NULL, prints_json TEXT NOT NULL,
  stations_json TEXT NOT NULL, backup_printer_id BIGINT, created_at TEXT NOT NULL);
CREATE INDEX printers_location ON printers(business_id, location_id);
CREATE TABLE operating_hours (
  business_id BIGINT NOT NULL REFERENCES businesses(id),
  location_id BIGINT NOT NULL REFERENCES locations(id), weekday BIGINT NOT NULL,
  closed BIGINT NOT NULL, slots_json TEXT NOT NULL, PRIMARY KEY (location_id, weekday));
CREATE TABLE compliance_documents (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id),
  location_id BIGINT NOT NULL REFERENCES locations(id), doc_type TEXT NOT NULL,
  doc_number TEXT NOT NULL, issue_date TEXT NOT NULL, expiry_date TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX compliance_documents_location ON compliance_documents(business_id, location_id);
CREATE TABLE expenses (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id),
  location_id BIGINT NOT NULL REFERENCES locations(id), category_id BIGINT NOT NULL,
  amount_paise BIGINT NOT NULL, expense_date TEXT NOT NULL, notes TEXT NOT NULL,
  created_by_user_id BIGINT NOT NULL, created_by_name TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX expenses_location_date ON expenses(business_id, location_id, expense_date);
CREATE TABLE ledgers (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), code TEXT NOT NULL,
  name TEXT NOT NULL, type TEXT NOT NULL, created_at TEXT NOT NULL,
  UNIQUE (business_id, code));
CREATE TABLE bank_accounts (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), bank_name TEXT NOT NULL,
  account_name TEXT NOT NULL, account_number TEXT NOT NULL, ifsc TEXT NOT NULL,
  created_at TEXT NOT NULL, UNIQUE (business_id, ifsc, account_number))
)SQL"},
    // Menu management: menus and what is on them, a dish's SKU, tax group, extra categories,
    // tags and weekly schedule; badges; prices per variant, outlet and channel; the menu audit
    // trail; the catalogue settings of a business (one JSON record).
    {13, R"SQL(
CREATE TABLE menus (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  type TEXT NOT NULL, status TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE INDEX menus_business ON menus(business_id);
ALTER TABLE menu_categories ADD COLUMN menu_ids_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE menu_items ADD COLUMN sku TEXT NOT NULL DEFAULT '';
ALTER TABLE menu_items ADD COLUMN tax_group_id BIGINT NOT NULL DEFAULT 1;
ALTER TABLE menu_items ADD COLUMN category_ids_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE menu_items ADD COLUMN menu_ids_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE menu_items ADD COLUMN tag_ids_json TEXT NOT NULL DEFAULT '[]';
ALTER TABLE menu_items ADD COLUMN schedule_json TEXT NOT NULL DEFAULT '';
CREATE INDEX menu_items_sku ON menu_items(business_id, sku);
CREATE INDEX menu_items_slug ON menu_items(business_id, slug);
CREATE TABLE menu_tags (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), name TEXT NOT NULL,
  badge_color TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE menu_prices (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), item_id BIGINT NOT NULL,
  variant_id BIGINT NOT NULL, location_id BIGINT NOT NULL, channel TEXT NOT NULL,
  price_paise BIGINT NOT NULL, UNIQUE (business_id, item_id, variant_id, location_id, channel));
CREATE TABLE menu_audit (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), created_at TEXT NOT NULL,
  user_id BIGINT NOT NULL, user_name TEXT NOT NULL, entity_type TEXT NOT NULL,
  entity_id BIGINT, entity_name TEXT NOT NULL, action TEXT NOT NULL,
  change_summary TEXT NOT NULL, old_json TEXT NOT NULL, new_json TEXT NOT NULL);
CREATE INDEX menu_audit_business ON menu_audit(business_id, id);
CREATE TABLE menu_settings (
  business_id BIGINT PRIMARY KEY REFERENCES businesses(id), settings_json TEXT NOT NULL)
)SQL"},
    // Users become staff: a role code of the permission table, a phone, a POS PIN (Argon2id) with
    // its wrong-PIN count and lock, and the outlets they work at (every outlet for those before).
    // The first user of each business and every "Administrator / Owner" become owners. A session
    // may act as another member (signed in by PIN on the device) and may be locked. Orders and
    // payments name the member who took them; the manager audit trail and approvals by PIN.
    {10, R"SQL(
ALTER TABLE users ADD COLUMN role_code TEXT NOT NULL DEFAULT 'cashier';
ALTER TABLE users ADD COLUMN phone TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN pin_hash TEXT NOT NULL DEFAULT '';
ALTER TABLE users ADD COLUMN pin_failures BIGINT NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN pin_locked_until TEXT NOT NULL DEFAULT '';
UPDATE users SET role_code = 'owner' WHERE role = 'Administrator / Owner' OR
  id IN (SELECT MIN(id) FROM users GROUP BY business_id);
CREATE TABLE staff_outlets (
  business_id BIGINT NOT NULL, user_id BIGINT NOT NULL REFERENCES users(id),
  location_id BIGINT NOT NULL, PRIMARY KEY (user_id, location_id));
CREATE INDEX staff_outlets_location ON staff_outlets(business_id, location_id);
INSERT INTO staff_outlets (business_id, user_id, location_id)
  SELECT u.business_id, u.id, l.id FROM users u JOIN locations l ON l.business_id = u.business_id;
ALTER TABLE sessions ADD COLUMN acting_user_id BIGINT;
ALTER TABLE sessions ADD COLUMN locked BIGINT NOT NULL DEFAULT 0;
ALTER TABLE orders ADD COLUMN staff_id BIGINT;
ALTER TABLE orders ADD COLUMN staff_name TEXT NOT NULL DEFAULT '';
ALTER TABLE payments ADD COLUMN staff_id BIGINT;
ALTER TABLE payments ADD COLUMN staff_name TEXT NOT NULL DEFAULT '';
CREATE TABLE manager_audit (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  action TEXT NOT NULL, staff_id BIGINT, user_name TEXT NOT NULL, details TEXT NOT NULL,
  entity TEXT NOT NULL, entity_id BIGINT, created_at TEXT NOT NULL);
CREATE INDEX manager_audit_recent ON manager_audit(business_id, location_id, created_at);
CREATE TABLE approvals (
  token_hash TEXT PRIMARY KEY, business_id BIGINT NOT NULL, location_id BIGINT NOT NULL,
  approver_id BIGINT NOT NULL, action TEXT NOT NULL, expires_at TEXT NOT NULL,
  used BIGINT NOT NULL DEFAULT 0)
)SQL"},
    // GST documents: an invoice's buyer (GSTIN, name), place of supply and IGST, whether it was
    // a supply through an e-commerce operator under section 9(5), its month in the outlet's zone
    // and the items it sold; orders that came through an aggregator; credit notes with their own
    // series per outlet and financial year, and what each order line has had refunded. Invoices
    // issued before are consumer supplies of the outlet's state in their month in India.
    {12, R"SQL(
ALTER TABLE orders ADD COLUMN aggregator_name TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN aggregator_gstin TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN customer_gstin TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN place_of_supply TEXT NOT NULL DEFAULT '';
ALTER TABLE orders ADD COLUMN refunded_paise BIGINT NOT NULL DEFAULT 0;
ALTER TABLE order_items ADD COLUMN refunded_quantity BIGINT NOT NULL DEFAULT 0;
ALTER TABLE invoices ADD COLUMN supply_kind TEXT NOT NULL DEFAULT 'b2c';
ALTER TABLE invoices ADD COLUMN buyer_gstin TEXT NOT NULL DEFAULT '';
ALTER TABLE invoices ADD COLUMN buyer_name TEXT NOT NULL DEFAULT '';
ALTER TABLE invoices ADD COLUMN place_of_supply TEXT NOT NULL DEFAULT '';
ALTER TABLE invoices ADD COLUMN eco_gstin TEXT NOT NULL DEFAULT '';
ALTER TABLE invoices ADD COLUMN igst_paise BIGINT NOT NULL DEFAULT 0;
ALTER TABLE invoices ADD COLUMN item_quantity BIGINT NOT NULL DEFAULT 0;
ALTER TABLE invoices ADD COLUMN period TEXT NOT NULL DEFAULT '';
UPDATE invoices SET period = {{IST_MONTH_OF_INVOICE_DATE}},
  place_of_supply = COALESCE((SELECT l.state_code FROM locations l WHERE l.id = invoices.location_id), ''),
  item_quantity = COALESCE((SELECT SUM(i.quantity) FROM order_items i WHERE i.order_id = invoices.order_id), 0);
CREATE INDEX invoices_period ON invoices(business_id, location_id, period);
CREATE INDEX payments_location ON payments(business_id, location_id, created_at);
CREATE TABLE credit_note_counters (
  location_id BIGINT NOT NULL, fy TEXT NOT NULL, last_value BIGINT NOT NULL,
  PRIMARY KEY (location_id, fy));
CREATE TABLE credit_notes (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  order_id BIGINT NOT NULL REFERENCES orders(id), invoice_id BIGINT NOT NULL REFERENCES invoices(id),
  note_number TEXT NOT NULL, note_date TEXT NOT NULL, period TEXT NOT NULL,
  reason TEXT NOT NULL, issued_by TEXT NOT NULL, issued_by_user_id BIGINT NOT NULL,
  supply_kind TEXT NOT NULL, buyer_gstin TEXT NOT NULL, buyer_name TEXT NOT NULL,
  place_of_supply TEXT NOT NULL, eco_gstin TEXT NOT NULL, taxable_paise BIGINT NOT NULL,
  cgst_paise BIGINT NOT NULL, sgst_paise BIGINT NOT NULL, igst_paise BIGINT NOT NULL,
  total_paise BIGINT NOT NULL, item_quantity BIGINT NOT NULL, lines_json TEXT NOT NULL,
  refunds_json TEXT NOT NULL, loyalty_points_reversed BIGINT NOT NULL, created_at TEXT NOT NULL,
  UNIQUE (location_id, note_number));
CREATE INDEX credit_notes_period ON credit_notes(business_id, location_id, period);
CREATE INDEX credit_notes_order ON credit_notes(order_id)
)SQL"},
    // Dish pictures, one per dish of a business: the bytes as base64 text (both stores keep
    // text alike), their media type as judged from the bytes, and their size.
    {16, R"SQL(
CREATE TABLE menu_item_images (
  business_id BIGINT NOT NULL REFERENCES businesses(id), item_id BIGINT NOT NULL,
  media_type TEXT NOT NULL, size_bytes BIGINT NOT NULL, data_base64 TEXT NOT NULL,
  updated_at TEXT NOT NULL, PRIMARY KEY (business_id, item_id))
)SQL"},
    // Cash register shifts: one open shift per register of an outlet, its drops and pay-outs, and
    // the count, expected cash and figures it was closed with.
    {14, R"SQL(
CREATE TABLE register_shifts (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  register_name TEXT NOT NULL, status TEXT NOT NULL, opening_float_paise BIGINT NOT NULL,
  notes TEXT NOT NULL, opened_by_staff_id BIGINT, opened_by TEXT NOT NULL, opened_at TEXT NOT NULL,
  closed_by_staff_id BIGINT, closed_by TEXT NOT NULL DEFAULT '', closed_at TEXT NOT NULL DEFAULT '',
  close_notes TEXT NOT NULL DEFAULT '', counted_paise BIGINT, expected_paise BIGINT,
  variance_paise BIGINT, count_json TEXT NOT NULL DEFAULT '', figures_json TEXT NOT NULL DEFAULT '');
CREATE INDEX register_shifts_location ON register_shifts(business_id, location_id, opened_at);
CREATE UNIQUE INDEX register_shifts_one_open ON register_shifts(location_id, register_name)
  WHERE status = 'open';
CREATE TABLE register_shift_transactions (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), location_id BIGINT NOT NULL,
  shift_id BIGINT NOT NULL REFERENCES register_shifts(id), kind TEXT NOT NULL,
  amount_paise BIGINT NOT NULL, reason TEXT NOT NULL, staff_id BIGINT, staff_name TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX register_shift_transactions_shift ON register_shift_transactions(shift_id)
)SQL"},
    // When a sale takes its recipes from stock (at the KOT or at settlement) and whether the
    // dashboard shows stock below zero in red, per business; whether an order has taken its
    // recipes from stock yet (orders before were deducted when placed). Stock takes and sales
    // are read by kind and time.
    {15, R"SQL(
CREATE TABLE inventory_settings (
  business_id BIGINT PRIMARY KEY REFERENCES businesses(id), deduct_stock_at TEXT NOT NULL,
  negative_stock_red BIGINT NOT NULL);
ALTER TABLE orders ADD COLUMN stock_deducted BIGINT NOT NULL DEFAULT 1;
CREATE INDEX stock_movements_kind ON stock_movements(business_id, location_id, kind, created_at);
CREATE INDEX orders_stock_period ON orders(business_id, location_id, business_date)
)SQL"},
    // The place of each dish in its category's list, set by the builder's drag and drop. Dishes
    // keep the order they had (by id); a new dish takes its id, so it comes last.
    {17, R"SQL(
ALTER TABLE menu_items ADD COLUMN sort_order BIGINT NOT NULL DEFAULT 0;
UPDATE menu_items SET sort_order = id
)SQL"},
    // Recipes of add-on options: such a recipe names the option's group and id (options keep
    // their ids across edits of the group) and dish 0.
    {18, R"SQL(
ALTER TABLE recipes ADD COLUMN addon_group_id BIGINT;
ALTER TABLE recipes ADD COLUMN addon_option_id BIGINT;
CREATE INDEX recipes_addon ON recipes(business_id, addon_group_id)
)SQL"},
    // A payment or refund names the register shift it was taken at, so that two registers open at
    // one outlet each count only their own takings. An earlier payment goes to the one shift of
    // its outlet whose period holds it; one that fell into overlapping shifts stays unassigned.
    {19, R"SQL(
ALTER TABLE payments ADD COLUMN shift_id BIGINT;
UPDATE payments SET shift_id = (SELECT s.id FROM register_shifts s WHERE
  s.business_id = payments.business_id AND s.location_id = payments.location_id AND
  payments.created_at >= s.opened_at AND (s.status = 'open' OR payments.created_at <= s.closed_at))
WHERE (SELECT COUNT(*) FROM register_shifts s WHERE
  s.business_id = payments.business_id AND s.location_id = payments.location_id AND
  payments.created_at >= s.opened_at AND (s.status = 'open' OR payments.created_at <= s.closed_at)) = 1;
CREATE INDEX payments_shift ON payments(shift_id)
)SQL"},
    // The catalogue prices a dish, variant and channel had at an outlet, each with when it was
    // replaced: a till still showing one of the last day is charged it as a stale menu price.
    {20, R"SQL(
CREATE TABLE menu_price_history (
  id {{ID}}, business_id BIGINT NOT NULL REFERENCES businesses(id), item_id BIGINT NOT NULL,
  variant_id BIGINT NOT NULL, location_id BIGINT NOT NULL, channel TEXT NOT NULL,
  price_paise BIGINT NOT NULL, replaced_at TEXT NOT NULL);
CREATE INDEX menu_price_history_recent ON menu_price_history(business_id, item_id, location_id,
  channel, replaced_at)
)SQL"},
};

std::string render(const char* sql, Dialect d) {
  std::string s = sql;
  auto replace_all = [&](const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
      s.replace(p, from.size(), to);
    }
  };
  replace_all("{{ID}}", d == Dialect::kSqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                              : "BIGSERIAL PRIMARY KEY");
  replace_all("{{REAL}}", d == Dialect::kSqlite ? "REAL" : "DOUBLE PRECISION");
  // PostgreSQL ignores the "Z" of a UTC text cast to a timestamp without time zone.
  replace_all("{{DATE_90_MIN_AFTER_CREATED}}",
              d == Dialect::kSqlite
                  ? "date(created_at, '+90 minutes')"
                  : "to_char(created_at::timestamp + interval '90 minutes', 'YYYY-MM-DD')");
  replace_all("{{IST_MONTH_OF_INVOICE_DATE}}",
              d == Dialect::kSqlite
                  ? "strftime('%Y-%m', invoice_date, '+330 minutes')"
                  : "to_char(invoice_date::timestamp + interval '330 minutes', 'YYYY-MM')");
  return s;
}

}  // namespace

int latest_schema_version() {
  int latest = 0;
  for (const auto& m : kMigrations) latest = std::max(latest, m.version);
  return latest;
}

Status migrate(Database& db, int up_to) {
  for (const auto& m : kMigrations) {
    if (m.version > up_to) continue;
    Status st = db.transact(true, [&](Connection& c) -> Status {
      if (c.dialect() == Dialect::kPostgres) {
        // Serialises concurrent starters; released at the end of the transaction.
        ZM_CHECK(c.query("SELECT pg_advisory_xact_lock(7246001)"));
      }
      ZM_CHECK(
          c.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, "
                 "applied_at TEXT NOT NULL)"));
      ZM_TRY(seen, c.query("SELECT version FROM schema_migrations WHERE version = $1",
                           {static_cast<std::int64_t>(m.version)}));
      if (!seen.empty()) return ok_status();
      ZM_CHECK(c.exec(render(m.sql, c.dialect())));
      ZM_CHECK(c.query(
          "INSERT INTO schema_migrations (version, applied_at) VALUES ($1, CURRENT_TIMESTAMP)",
          {static_cast<std::int64_t>(m.version)}));
      return ok_status();
    });
    if (!st) return st;
  }
  return ok_status();
}

}  // namespace zelmora::store
