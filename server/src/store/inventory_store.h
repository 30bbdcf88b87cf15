#pragma once
// Stock of a business: the stores of its outlets, ingredients, the append-only ledger of
// movements with a running balance per ingredient and store (written in the same transaction as
// each movement), transfers between stores, suppliers and purchase orders. Rows come back as
// values; the answers' JSON is written by the API.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/addon_rules.h"
#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// Who writes a movement: its user's name is recorded with it.
struct Actor {
  std::int64_t user_id = 0;
};

struct StockStore {
  std::int64_t id = 0, location_id = 0;
  std::string name, kind;  // kind: "main" (one per outlet), "kitchen" or "bar"
};

struct StoreBalance {
  std::int64_t store_id = 0;
  std::string store_name;
  std::int64_t qty_milli = 0;
};

struct StockItem {
  std::int64_t id = 0, category_id = 1, unit_id = 1;
  std::string name, sku, created_at;
  std::int64_t cost_paise = 0, min_milli = 0;
  std::int64_t qty_milli = 0;          // over the stores of the request's outlet
  std::vector<StoreBalance> by_store;  // those stores, in id order
};

struct ItemInput {
  std::string name, sku;
  std::int64_t category_id = 1, unit_id = 1, cost_paise = 0, min_milli = 0;
  std::int64_t opening_milli = 0;  // create only: an opening movement into the main store
};

// Kinds of movement; "sale" alone may take a balance below zero (the dish is already cooked).
struct MovementInput {
  std::int64_t item_id = 0;
  std::optional<std::int64_t> store_id;  // none: the outlet's main store
  std::string kind = "adjustment";       // adjustment, wastage, expiry, opening, purchase, sale
  std::string reference_type;            // as the client names it; none: from the kind
  std::optional<std::int64_t> reference_id;
  int direction = 1;                      // +1 in, -1 out
  double quantity = 0;                    // > 0, in `unit_id`
  std::optional<std::int64_t> unit_id;    // none: the ingredient's unit
  std::optional<std::int64_t> unit_cost;  // paise per `unit_id`; none: the ingredient's cost
  std::string reason;
};

struct Movement {
  std::int64_t id = 0, store_id = 0, item_id = 0, unit_id = 1, qty_milli = 0;  // signed
  std::int64_t unit_cost_paise = 0;  // per the ingredient's unit
  std::optional<std::int64_t> reference_id;
  std::string store_name, item_name, kind, reference_type, reason, created_by_name, created_at;
};

struct TransferLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;
  std::optional<std::int64_t> unit_id;
};
struct TransferInput {
  std::int64_t from_store_id = 0, to_store_id = 0;
  std::string reason;
  std::vector<TransferLineInput> lines;
};
struct Transfer {
  std::int64_t id = 0, from_store_id = 0, to_store_id = 0;
  std::string from_store_name, to_store_name, status, created_by_name, created_at;
  std::vector<Movement> lines;  // the movements out of the source store
};

struct SupplierInput {
  std::string name, contact_person, email, phone, gstin;
};
struct Supplier {
  std::int64_t id = 0;
  SupplierInput fields;
  std::string created_at;
};

struct PurchaseLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;          // in the ingredient's unit
  std::int64_t unit_price = 0;  // paise per the ingredient's unit
};
struct PurchaseOrderInput {
  std::int64_t supplier_id = 0;
  std::string status = "draft";  // or "sent"
  std::vector<PurchaseLineInput> lines;
};
struct ReceiptLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;
  std::optional<std::int64_t> unit_cost;  // none: the ordered price
};
struct ReceiptInput {
  std::optional<std::int64_t> store_id;  // none: the outlet's main store
  bool allow_over_receipt = false;
  std::vector<ReceiptLineInput> lines;  // empty: everything still due
};
struct PurchaseLine {
  std::int64_t item_id = 0, unit_id = 1, qty_milli = 0, received_milli = 0, unit_price_paise = 0;
  std::string item_name;
};
struct PurchaseOrder {
  std::int64_t id = 0, location_id = 0, supplier_id = 0, total_paise = 0;
  std::string po_number, status, supplier_name, location_name, created_at, updated_at;
  std::vector<PurchaseLine> lines;
};

// One line of an order as sold: the dish, its variant, how many, and the add-ons each unit
// carries.
struct SoldLine {
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::int64_t quantity = 1;
  std::vector<domain::SoldAddon> addons;
};

// The add-ons of an order line in their stored form ([{"id", "name", "price"}]).
std::vector<domain::SoldAddon> sold_addons(const json& stored);

// In the caller's (the order's) transaction: a sale movement out of the outlet's main store for
// every ingredient of the recipe of every line (the variant's recipe, else the dish's) and of the
// recipe of every add-on option it carries (see domain::match_sold_addon), the batch divided by
// its yield and times the quantity sold. What has no recipe moves nothing; a sale may take a
// balance below zero.
Status write_sale_movements(Connection& c, const Tenant& t, std::int64_t order_id,
                            const std::string& order_number, const std::vector<SoldLine>& lines,
                            const std::string& now);
// In the caller's transaction: puts back what the recipes of `lines` take (refunded lines of the
// order), as sale_return movements with `reason`.
Status return_sold_lines(Connection& c, const Tenant& t, std::int64_t order_id,
                         const std::vector<SoldLine>& lines, const std::string& reason,
                         const std::string& now);
// In the caller's transaction: puts back what the order's sale movements took.
Status reverse_sale_movements(Connection& c, const Tenant& t, std::int64_t order_id,
                              const std::string& now);

// In the caller's transaction: whether the business deducts stock when the order is placed
// (its KOT) or when it is settled.
Result<bool> deducts_at_settlement(Connection& c, const Tenant& t);
// In the caller's (the settlement's) transaction: the sale movements of an order placed while
// stock was deducted at settlement, once; nothing for an order that already deducted.
Status deduct_settled_order(Connection& c, const Tenant& t, std::int64_t order_id,
                            const std::string& now);

struct InventorySettings {
  std::string deduct_stock_at = "kot";  // or "settlement"
  bool negative_stock_red = true;       // the operations dashboard shows stock below 0 in red
};

// What sold at the outlet without a recipe to take its ingredients from stock: a dish (no
// variant), a variant, or an add-on (by its name).
struct UnmappedSale {
  std::string kind;  // "dish", "variant" or "addon"
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::string item_name, variant_name, addon_name;
  std::int64_t quantity = 0, sales_paise = 0, orders = 0;
};

// One ingredient over a period: what sales × recipes should have used, and what the stock takes
// of the period say was used beyond that. Quantities in thousandths of the ingredient's base.
struct UsageVariance {
  std::int64_t item_id = 0, unit_id = 1, cost_paise = 0;
  std::string item_name;
  std::int64_t theoretical_milli = 0;
  std::int64_t stock_takes = 0;    // counts in the period; 0: nothing to compare against
  std::int64_t counted_milli = 0;  // net of the stock-take adjustments (signed)
  std::int64_t counted_value = 0;  // paise, at each adjustment's unit cost (signed)
  std::string last_counted_at;
};

struct Period {
  std::string from, to;  // business days "YYYY-MM-DD" of the outlet, both included
};

struct VarianceReport {
  Period period;
  std::vector<UsageVariance> items;  // by name
};

template <typename T>
using Render = std::function<json(const T&)>;

class InventoryStore {
 public:
  InventoryStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The outlet's stores, its main store first (made on first use).
  Result<std::vector<StockStore>> stores(const Tenant& t);
  Result<Created> create_store(const Tenant& t, const StockStore& in,
                               const std::optional<Idempotency>& idem,
                               const Render<StockStore>& render);

  Result<std::vector<StockItem>> items(const Tenant& t);
  Result<StockItem> item(const Tenant& t, std::int64_t id);
  Result<Created> create_item(const Tenant& t, const Actor& a, const ItemInput& in,
                              const std::optional<Idempotency>& idem,
                              const Render<StockItem>& render);
  // Refused: a unit of another dimension while the ingredient has movements.
  Result<StockItem> update_item(const Tenant& t, std::int64_t id, const Edit<ItemInput>& edit);
  // Refused while a recipe uses the ingredient; otherwise archived, never removed, so that the
  // ledger keeps naming it.
  Status delete_item(const Tenant& t, std::int64_t id);

  // The outlet's movements, newest first: `limit` of them older than `before_id` (none: the
  // latest).
  Result<std::vector<Movement>> movements(const Tenant& t, std::size_t limit,
                                          std::optional<std::int64_t> before_id = std::nullopt);
  Result<Created> record_movement(const Tenant& t, const Actor& a, const MovementInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Render<Movement>& render);

  Result<std::vector<Transfer>> transfers(const Tenant& t);
  // Both movements of every line or none.
  Result<Created> create_transfer(const Tenant& t, const Actor& a, const TransferInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Render<Transfer>& render);

  Result<std::vector<Supplier>> suppliers(const Tenant& t);
  Result<Created> create_supplier(const Tenant& t, const SupplierInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Render<Supplier>& render);

  Result<std::vector<PurchaseOrder>> purchase_orders(const Tenant& t);
  Result<PurchaseOrder> purchase_order(const Tenant& t, std::int64_t id);
  Result<Created> create_purchase_order(const Tenant& t, const PurchaseOrderInput& in,
                                        const std::optional<Idempotency>& idem,
                                        const Render<PurchaseOrder>& render);
  // draft → sent.
  Result<PurchaseOrder> send_purchase_order(const Tenant& t, std::int64_t id);
  // Writes purchase movements at the received cost, moves each ingredient's cost to the
  // weighted average, and marks the order "partially_received" or "received".
  Result<PurchaseOrder> receive_purchase_order(const Tenant& t, const Actor& a, std::int64_t id,
                                               const ReceiptInput& in);

  Result<InventorySettings> settings(const Tenant& t);
  Result<InventorySettings> update_settings(const Tenant& t, const Edit<InventorySettings>& edit);

  // Dishes, variants and add-ons sold at the outlet since `since` (ISO time) in orders not
  // cancelled, without a recipe; most sales first.
  Result<std::vector<UnmappedSale>> unmapped_sales(const Tenant& t, const std::string& since);
  // Per ingredient used by the period's sales or counted in it. An empty `to` is the outlet's
  // business day now; an empty `from` six days before `to`.
  Result<VarianceReport> usage_variance(const Tenant& t, const Period& p);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
