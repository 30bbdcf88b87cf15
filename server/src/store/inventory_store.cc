// Stock of a business: stores, ingredients, the movement ledger, transfers, suppliers and
// purchase orders.
#include "server/src/store/inventory_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "server/src/domain/business_day.h"
#include "server/src/domain/money.h"
#include "server/src/domain/stock_units.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::StockUnit;

// Maps a movement kind to the reference type stored beside it; post calls it only when the posting
// names no reference type itself. A kind outside the table gets "ADJUSTMENT", and that includes
// "sale_return", so code that posts a return has to pass "ORDER" explicitly or the row loses its
// tie to the order.
std::string reference_of(const std::string& kind) {
  static const std::map<std::string, std::string> kRefs = {
      {"adjustment", "ADJUSTMENT"}, {"wastage", "WASTAGE"},      {"expiry", "EXPIRY"},
      {"opening", "OPENING"},       {"purchase", "PURCHASE"},    {"sale", "ORDER"},
      {"transfer_out", "TRANSFER"}, {"transfer_in", "TRANSFER"}, {"stock_take", "STOCK_TAKE"}};
  auto it = kRefs.find(kind);
  return it == kRefs.end() ? "ADJUSTMENT" : it->second;
}

// The braces fill StockStore by position: id, location_id, name, kind. The first two are both
// integers, so swapping them here or in the struct would still compile and would mix up stores and
// outlets.
StockStore store_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"), r.i(i, "location_id"), r.s(i, "name"), r.s(i, "kind")};
}

// The outlet's main store, made on first use; two first uses at once share one row.
Result<StockStore> main_store(Connection& c, const Tenant& t, const std::string& now) {
  const std::string find =
      "SELECT * FROM inventory_stores WHERE business_id = $1 AND location_id = $2 AND kind = "
      "'main'";
  // The lookup comes first so that the usual call, where the store exists, writes nothing.
  ZM_TRY(rows, c.query(find, {t.business_id, t.location_id}));
  if (!rows.empty()) return store_row(rows, 0);
  ZM_CHECK(c.query(
      "INSERT INTO inventory_stores (business_id, location_id, name, kind, created_at) VALUES "
      "($1, $2, 'Main Store', 'main', $3) ON CONFLICT DO NOTHING",
      {t.business_id, t.location_id, now}));
  // After DO NOTHING the insert does not tell whether this call or a concurrent one made the row,
  // so the row is read again instead of being built from the values above.
  ZM_TRY(again, c.query(find, {t.business_id, t.location_id}));
  if (again.empty()) return Error::internal("Main store was not created");
  return store_row(again, 0);
}

// A store of any outlet of the business.
Result<StockStore> load_store(Connection& c, const Tenant& t, std::int64_t id) {
  // The business is part of the condition but the outlet is not: transfers may name a store of
  // another outlet, while an id belonging to another business reads as not found.
  ZM_TRY(rows, c.query("SELECT * FROM inventory_stores WHERE id = $1 AND business_id = $2",
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Store " + std::to_string(id) + " not found");
  return store_row(rows, 0);
}

// An explicit id must exist and gives not_found otherwise; no id means the main store, which this
// call may create. The caller therefore needs a transaction that can write.
Result<StockStore> store_or_main(Connection& c, const Tenant& t, std::optional<std::int64_t> id,
                                 const std::string& now) {
  if (id) return load_store(c, t, *id);
  return main_store(c, t, now);
}

// Fills the columns of inventory_items only. qty_milli and by_store are left for attach, so an
// item built by this function alone says nothing about the stock held.
StockItem stock_item_row(const Rows& r, std::size_t i) {
  StockItem it;
  it.id = r.i(i, "id");
  it.name = r.s(i, "name");
  it.sku = r.s(i, "sku");
  it.category_id = r.i(i, "category_id");
  it.unit_id = r.i(i, "unit_id");
  it.cost_paise = r.i(i, "cost_paise");
  it.min_milli = r.i(i, "min_milli");
  it.created_at = r.s(i, "created_at");
  return it;
}

// The balances of the outlet's stores, by ingredient.
Result<std::map<std::int64_t, std::vector<StoreBalance>>> outlet_balances(
    Connection& c, const Tenant& t, std::optional<std::int64_t> item_id) {
  std::string sql =
      "SELECT b.item_id, b.store_id, s.name, b.qty_milli FROM stock_balances b JOIN "
      "inventory_stores s ON s.id = b.store_id WHERE b.business_id = $1 AND s.location_id = $2";
  Params p{t.business_id, t.location_id};
  // The optional filter takes $3 because $1 and $2 are bound already; the ORDER BY is appended
  // after it, since no condition may follow the ordering.
  if (item_id) {
    sql += " AND b.item_id = $3";
    p.push_back(*item_id);
  }
  ZM_TRY(rows, c.query(sql + " ORDER BY b.store_id", p));
  std::map<std::int64_t, std::vector<StoreBalance>> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Indexing the map creates the ingredient's list on first sight. An ingredient without a
    // balance row in this outlet gets no entry, which callers read as an empty list.
    out[rows.i(i, "item_id")].push_back(
        {rows.i(i, "store_id"), rows.s(i, "name"), rows.i(i, "qty_milli")});
  }
  return out;
}

// Sets the total from the per-store rows, so the two agree. Balances of 500 and -200 thousandths
// give 300, and an empty list gives 0. The total is reset first, so calling it again does not add
// twice.
void attach(StockItem& it, const std::vector<StoreBalance>& balances) {
  it.by_store = balances;
  it.qty_milli = 0;
  for (const auto& b : balances) it.qty_milli += b.qty_milli;
}

// Reads a visible ingredient together with the stock held at the tenant's outlet. The ingredient
// belongs to the business, so two outlets see the same name and cost but different quantities.
// With `lock`, for_update is added to the ingredient's row query; the balances are read without
// it.
Result<StockItem> load_stock_item(Connection& c, const Tenant& t, std::int64_t id,
                                  bool lock = false) {
  ZM_TRY(rows, c.query("SELECT * FROM inventory_items WHERE id = $1 AND business_id = $2 AND "
                       "deleted = 0" +
                           std::string(lock ? for_update(c) : ""),
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Inventory item " + std::to_string(id) + " not found");
  StockItem it = stock_item_row(rows, 0);
  ZM_TRY(balances, outlet_balances(c, t, id));
  // Indexing with an id that has no balances yields an empty list, and the ingredient then shows a
  // quantity of 0.
  attach(it, balances[id]);
  return it;
}

// One ledger row and its balance, in the caller's transaction. Only a sale may leave the
// store's balance below zero.
struct Posting {
  // Both pointers are borrowed: the store and the item must outlive the call to post, which holds
  // for the locals its callers point at.
  const StockStore* store;
  const StockItem* item;
  // An empty reference_type asks post to derive it from the kind through reference_of.
  std::string kind, reference_type;
  std::optional<std::int64_t> reference_id;
  // Positive brings stock in and negative takes it out, in thousandths of the ingredient's base
  // unit.
  std::int64_t qty_milli = 0;  // signed
  std::int64_t unit_cost = 0;  // paise per the ingredient's unit
  std::string reason, by_name, at;
  // Stays 0 for movements that the sale of an order causes; those carry a fixed author name
  // instead of a user.
  std::int64_t by_user = 0;
};

// Changes the balance first and then writes the ledger row, returning the ledger row's id. Both
// must stay in one transaction, because the balance is kept as the running sum of the movements. A
// refusal comes after the balance has already been changed, so the caller has to pass the error on
// and let the transaction be undone, not carry on after it.
Result<std::int64_t> post(Connection& c, const Tenant& t, const Posting& p) {
  // The database does the addition itself, so two movements of the same store and ingredient
  // cannot overwrite each other's result. The first movement creates the row with its own quantity
  // as the balance, and RETURNING gives the balance after this movement.
  ZM_TRY(balance,
         c.query("INSERT INTO stock_balances (business_id, store_id, item_id, qty_milli) VALUES "
                 "($1, $2, $3, $4) ON CONFLICT (store_id, item_id) DO UPDATE SET qty_milli = "
                 "stock_balances.qty_milli + excluded.qty_milli RETURNING qty_milli",
                 {t.business_id, p.store->id, p.item->id, p.qty_milli}));
  std::int64_t after = balance.i(0, "qty_milli");
  // Only a movement that takes stock out can be refused here. A delivery into a balance that sales
  // have driven below zero passes even when the result is still negative: -800 plus 300 gives -500
  // and is accepted.
  if (after < 0 && p.qty_milli < 0 && p.kind != "sale") {
    const StockUnit& u = domain::unit_or_kg(p.item->unit_id);
    // The balance before the movement is recovered by subtracting the signed quantity. With 500
    // held and 800 asked, `after` is -300, and -300 - (-800) gives the 500 shown as held.
    return Error::conflict("Not enough " + p.item->name + " in " + p.store->name + ": " +
                           domain::quantity_text(after - p.qty_milli, u) + " held, " +
                           domain::quantity_text(-p.qty_milli, u) + " asked");
  }
  if (after > domain::kMaxMilli) return Error::invalid("quantity: the balance would be too large");
  // The outlet written is that of the store, not that of the tenant making the request, so the
  // incoming half of a transfer shows up in the ledger of the outlet that receives it.
  return insert_id(
      c,
      "INSERT INTO stock_movements (business_id, location_id, store_id, item_id, kind, "
      "reference_type, reference_id, qty_milli, unit_id, unit_cost_paise, reason, "
      "created_by_user_id, created_by_name, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
      "$9, $10, $11, $12, $13, $14)",
      {t.business_id, p.store->location_id, p.store->id, p.item->id, p.kind,
       p.reference_type.empty() ? reference_of(p.kind) : p.reference_type, opt(p.reference_id),
       p.qty_milli, p.item->unit_id, p.unit_cost, p.reason, p.by_user, p.by_name, p.at});
}

// A positive quantity given in `unit_id` (none: the ingredient's) in thousandths of the base.
Result<std::int64_t> quantity_milli(const StockItem& item, double quantity,
                                    std::optional<std::int64_t> unit_id, const std::string& path) {
  const StockUnit& kept = domain::unit_or_kg(item.unit_id);
  // No unit means the ingredient's own. An unknown id is an error here and does not fall back to a
  // default, since a guessed unit would change the quantity booked.
  const StockUnit* given = unit_id ? domain::unit_by_id(*unit_id) : &kept;
  if (!given) return Error::invalid(path + "unit: is not a known unit");
  auto milli = domain::ingredient_quantity(quantity, *given, kept, item.name);
  // The path, such as "items[2].", goes before the message so that a request with several lines
  // tells which one failed; single movements pass an empty path.
  if (!milli) return Error::invalid(path + milli.error().message);
  return milli;
}

// Ends in a space because callers append their WHERE directly. The item join does not filter on
// `deleted`, so movements of a hidden ingredient still come back with its name.
const char* kMovementSelect =
    "SELECT m.*, s.name AS store_name, i.name AS item_name FROM stock_movements m JOIN "
    "inventory_stores s ON s.id = m.store_id JOIN inventory_items i ON i.id = m.item_id ";

Movement movement_row(const Rows& r, std::size_t i) {
  Movement m;
  m.id = r.i(i, "id");
  m.store_id = r.i(i, "store_id");
  m.item_id = r.i(i, "item_id");
  m.unit_id = r.i(i, "unit_id");
  m.qty_milli = r.i(i, "qty_milli");
  m.unit_cost_paise = r.i(i, "unit_cost_paise");
  // A null reference stays unset instead of becoming 0, so a movement without a document is told
  // apart from one that refers to an id.
  if (!r.is_null(i, "reference_id")) m.reference_id = r.i(i, "reference_id");
  m.store_name = r.s(i, "store_name");
  m.item_name = r.s(i, "item_name");
  m.kind = r.s(i, "kind");
  m.reference_type = r.s(i, "reference_type");
  m.reason = r.s(i, "reason");
  m.created_by_name = r.s(i, "created_by_name");
  m.created_at = r.s(i, "created_at");
  return m;
}

Result<Movement> load_movement(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query(std::string(kMovementSelect) + "WHERE m.id = $1 AND m.business_id = $2",
                       {id, t.business_id}));
  // The id comes from an insert in the same transaction, so an empty result is an internal error
  // and not a not_found for the client.
  if (rows.empty()) return Error::internal("Movement not found after writing it");
  return movement_row(rows, 0);
}

// Renders a row as a create's answer.
template <typename T>
Result<Created> created_as(Result<T> r, const Render<T>& render) {
  // A failed reload is returned as the error before `render` is called, so `render` only ever sees
  // a loaded value.
  if (!r) return r.error();
  return Created{201, render(r.value())};
}

}  // namespace

// ---- stores

Result<std::vector<StockStore>> InventoryStore::stores(const Tenant& t) {
  // The ordering puts the main store first and the others by id. The check of the first element
  // below depends on that. The lambda takes the connection as a parameter so that it can run in
  // either of the two transactions.
  auto list = [&](Connection& c) -> Result<std::vector<StockStore>> {
    ZM_TRY(rows, c.query("SELECT * FROM inventory_stores WHERE business_id = $1 AND location_id = "
                         "$2 ORDER BY CASE WHEN kind = 'main' THEN 0 ELSE 1 END, id",
                         {t.business_id, t.location_id}));
    std::vector<StockStore> out;
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(store_row(rows, i));
    return out;
  };
  // The first attempt only reads. A second, writing transaction is opened just for an outlet that
  // has no main store yet, so ordinary listings do not write.
  ZM_TRY(found, in_tx<std::vector<StockStore>>(db_, false, list));
  if (!found.empty() && found.front().kind == "main") return found;
  // The outlet's first look at its stores makes its main store.
  return in_tx<std::vector<StockStore>>(db_, true,
                                        [&](Connection& c) -> Result<std::vector<StockStore>> {
                                          ZM_CHECK(main_store(c, t, clock_.now_iso()));
                                          return list(c);
                                        });
}

Result<Created> InventoryStore::create_store(const Tenant& t, const StockStore& in,
                                             const std::optional<Idempotency>& idem,
                                             const Render<StockStore>& render) {
  return idempotent(
      db_, clock_, t, "POST /v2/inventory/stores", idem, [&](Connection& c) -> Result<Created> {
        // The main store is made before the named one, so an outlet whose first action is to add a
        // store still ends up with its main store, and that one gets the earlier row.
        ZM_CHECK(main_store(c, t, clock_.now_iso()));
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO inventory_stores (business_id, "
                             "location_id, name, kind, created_at) VALUES ($1, $2, "
                             "$3, $4, $5)",
                             {t.business_id, t.location_id, in.name, in.kind, clock_.now_iso()}));
        return created_as(load_store(c, t, id), render);
      });
}

// ---- ingredients

Result<std::vector<StockItem>> InventoryStore::items(const Tenant& t) {
  return in_tx<std::vector<StockItem>>(
      db_, false, [&](Connection& c) -> Result<std::vector<StockItem>> {
        ZM_TRY(rows, c.query("SELECT * FROM inventory_items WHERE business_id = $1 AND deleted = "
                             "0 ORDER BY id",
                             {t.business_id}));
        // One query brings the balances of the whole outlet, and each ingredient then picks its
        // own by id. Loading them per ingredient would cost a query for each row.
        ZM_TRY(balances, outlet_balances(c, t, std::nullopt));
        std::vector<StockItem> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          StockItem it = stock_item_row(rows, i);
          attach(it, balances[it.id]);
          out.push_back(std::move(it));
        }
        return out;
      });
}

Result<StockItem> InventoryStore::item(const Tenant& t, std::int64_t id) {
  return in_tx<StockItem>(db_, false, [&](Connection& c) { return load_stock_item(c, t, id); });
}

// Inserts the ingredient, gives it a code if none was sent, books any opening stock and then reads
// the result back. The steps run in the one callback given to `idempotent`, and the final read
// comes last so that the answer carries the generated code and the opening balance.
Result<Created> InventoryStore::create_item(const Tenant& t, const Actor& a, const ItemInput& in,
                                            const std::optional<Idempotency>& idem,
                                            const Render<StockItem>& render) {
  return idempotent(
      db_, clock_, t, "POST /v2/inventory/items", idem, [&](Connection& c) -> Result<Created> {
        std::string now = clock_.now_iso();
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO inventory_items (business_id, name, sku, category_id, "
                             "unit_id, cost_paise, min_milli, created_at) VALUES ($1, $2, $3, $4, "
                             "$5, $6, $7, $8)",
                             {t.business_id, in.name, in.sku, in.category_id, in.unit_id,
                              in.cost_paise, in.min_milli, now}));
        if (in.sku.empty()) {
          std::string n = std::to_string(id);
          // The code is derived from the id, so it can only be written once the insert has given
          // one. Ids are padded to three digits and longer ones are kept whole: 7 becomes INV-007
          // and 1234 becomes INV-1234.
          ZM_CHECK(c.query("UPDATE inventory_items SET sku = $1 WHERE id = $2",
                           {"INV-" + std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n, id}));
        }
        // Opening stock goes through post like any other movement, so the ledger explains the
        // balance from the start. It lands in the main store of the caller's outlet at the
        // ingredient's own cost. A quantity of zero leaves no movement behind.
        if (in.opening_milli > 0) {
          ZM_TRY(item, load_stock_item(c, t, id));
          ZM_TRY(store, main_store(c, t, now));
          ZM_TRY(by, user_display_name(c, t.business_id, a.user_id));
          ZM_CHECK(post(c, t,
                        {&store, &item, "opening", "", std::nullopt, in.opening_milli,
                         in.cost_paise, "Opening stock", by, now, a.user_id}));
        }
        return created_as(load_stock_item(c, t, id), render);
      });
}

// The edit callback receives the current values and changes them in place, so fields it does not
// touch are written back as they were. The update then sets the full row. An error from the
// callback ends the call before anything is written.
Result<StockItem> InventoryStore::update_item(const Tenant& t, std::int64_t id,
                                              const Edit<ItemInput>& edit) {
  return in_tx<StockItem>(db_, true, [&](Connection& c) -> Result<StockItem> {
    // Loaded with the lock because the values are read, edited and written back in full; a
    // concurrent change of the cost between the read and the write would otherwise be overwritten
    // with the old figure.
    ZM_TRY(cur, load_stock_item(c, t, id, true));
    ItemInput next{cur.name, cur.sku, cur.category_id, cur.unit_id, cur.cost_paise, cur.min_milli};
    ZM_CHECK(edit(next));
    const StockUnit& was = domain::unit_or_kg(cur.unit_id);
    const StockUnit& now = domain::unit_or_kg(next.unit_id);
    // Quantities are stored in thousandths of a base unit, which means nothing across dimensions:
    // a balance kept as weight cannot be read as volume. A unit of the same dimension may be
    // chosen at any time, while one of another dimension is accepted only before the first
    // movement.
    if (was.dimension != now.dimension) {
      ZM_TRY(used, c.query("SELECT id FROM stock_movements WHERE business_id = $1 AND item_id = "
                           "$2 LIMIT 1",
                           {t.business_id, id}));
      if (!used.empty()) {
        return Error::conflict("unit_id: cannot change " + std::string(was.abbreviation) + " to " +
                               std::string(now.abbreviation) +
                               " while the ingredient has stock movements");
      }
    }
    ZM_CHECK(
        c.query("UPDATE inventory_items SET name = $1, sku = $2, category_id = $3, unit_id = "
                "$4, cost_paise = $5, min_milli = $6 WHERE id = $7 AND business_id = $8",
                {next.name, next.sku, next.category_id, next.unit_id, next.cost_paise,
                 next.min_milli, id, t.business_id}));
    return load_stock_item(c, t, id);
  });
}

Status InventoryStore::delete_item(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Finding the row first turns an unknown or already hidden ingredient into not_found, and it
    // supplies the name for the conflict message below.
    ZM_TRY(item, load_stock_item(c, t, id, true));
    // A recipe that names a hidden ingredient would sell without taking it from stock.
    ZM_TRY(used, c.query("SELECT DISTINCT r.id, r.name FROM recipes r JOIN recipe_lines l ON "
                         "l.recipe_id = r.id WHERE l.business_id = $1 AND l.item_id = $2 ORDER "
                         "BY r.id",
                         {t.business_id, id}));
    if (!used.empty()) {
      std::string names;
      // DISTINCT in the query lists a recipe once even when several of its lines use the
      // ingredient, so the names and the choice between singular and plural follow the number of
      // recipes.
      for (std::size_t i = 0; i < used.size(); ++i) {
        names += (i ? ", " : "") + used.s(i, "name");
      }
      return Error::conflict(item.name + " is used by " +
                             (used.size() == 1 ? "the recipe " : "the recipes ") + names +
                             "; take it out of " + (used.size() == 1 ? "that recipe" : "them") +
                             " before deleting it");
    }
    // The ledger keeps naming the ingredient: it is hidden, never removed.
    ZM_CHECK(c.query("UPDATE inventory_items SET deleted = 1 WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    return ok_status();
  });
}

// ---- movements

Result<std::vector<Movement>> InventoryStore::movements(const Tenant& t, std::size_t limit,
                                                        std::optional<std::int64_t> before_id) {
  return in_tx<std::vector<Movement>>(
      db_, false, [&](Connection& c) -> Result<std::vector<Movement>> {
        // Pages go backwards by id and not by offset, so movements added between two requests do
        // not shift the rows. If a page ends with id 41, passing 41 as before_id continues with
        // the ids below it. Without before_id the bound is the largest 64-bit value, which starts
        // at the newest movement.
        ZM_TRY(rows, c.query(std::string(kMovementSelect) +
                                 "WHERE m.business_id = $1 AND m.location_id = $2 AND m.id < $3 "
                                 "ORDER BY m.id DESC LIMIT $4",
                             {t.business_id, t.location_id,
                              before_id.value_or(std::numeric_limits<std::int64_t>::max()),
                              static_cast<std::int64_t>(limit)}));
        std::vector<Movement> out;
        for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(movement_row(rows, i));
        return out;
      });
}

// Books one movement by hand. The caller supplies a quantity and a separate `direction`; the two
// are multiplied into the signed figure post expects. Without a unit cost, the movement is valued
// at the ingredient's current cost, and the ingredient's own cost is not changed here.
Result<Created> InventoryStore::record_movement(const Tenant& t, const Actor& a,
                                                const MovementInput& in,
                                                const std::optional<Idempotency>& idem,
                                                const Render<Movement>& render) {
  return idempotent(
      db_, clock_, t, "POST /v2/inventory/adjustments", idem,
      [&](Connection& c) -> Result<Created> {
        std::string now = clock_.now_iso();
        // The ingredient is loaded first since both its unit and its cost are needed to convert
        // what the request gives.
        ZM_TRY(item, load_stock_item(c, t, in.item_id, true));
        ZM_TRY(store, store_or_main(c, t, in.store_id, now));
        ZM_TRY(milli, quantity_milli(item, in.quantity, in.unit_id, ""));
        std::int64_t cost = item.cost_paise;
        if (in.unit_cost) {
          // A cost per the given unit, as a cost per the ingredient's unit.
          const StockUnit& to = domain::unit_or_kg(item.unit_id);
          const StockUnit& from = in.unit_id ? domain::unit_or_kg(*in.unit_id) : to;
          // A larger unit costs proportionally more. If the ingredient's unit holds 1,000 times as
          // many thousandths as the given one, 5 paise per given unit become 5,000 per ingredient
          // unit. The other way round, 5,000 become 5. The result is rounded to a whole paisa,
          // halves away from zero.
          cost = static_cast<std::int64_t>(std::llround(static_cast<double>(*in.unit_cost) *
                                                        static_cast<double>(to.milli_per_unit) /
                                                        static_cast<double>(from.milli_per_unit)));
        }
        ZM_TRY(by, user_display_name(c, t.business_id, a.user_id));
        // The rule against going below zero is applied inside post, so an adjustment that takes
        // out more than the store holds fails there and its ledger row is not written.
        ZM_TRY(id, post(c, t,
                        {&store, &item, in.kind, in.reference_type, in.reference_id,
                         in.direction * milli, cost, in.reason, by, now, a.user_id}));
        return created_as(load_movement(c, t, id), render);
      });
}

// ---- transfers

namespace {

// Serves both the listing and the reload of one transfer. Transfers are read first and their lines
// second, joined in memory through the position map `at`, which keeps it at two queries however
// many transfers come back.
Result<std::vector<Transfer>> load_transfers(Connection& c, const Tenant& t,
                                             std::optional<std::int64_t> id) {
  std::string sql =
      "SELECT x.*, f.name AS from_name, d.name AS to_name FROM stock_transfers x JOIN "
      "inventory_stores f ON f.id = x.from_store_id JOIN inventory_stores d ON d.id = "
      "x.to_store_id WHERE x.business_id = $1 AND ";
  Params p{t.business_id};
  // A single transfer is looked up by business alone. create_transfer accepts stores of any outlet
  // of the business, so the one just made need not touch the caller's outlet, and the outlet
  // filter of the listing could hide it.
  if (id) {
    sql += "x.id = $2";
    p.push_back(*id);
  } else {
    sql += "(f.location_id = $2 OR d.location_id = $2) ORDER BY x.id DESC LIMIT 500";
    p.push_back(t.location_id);
  }
  ZM_TRY(rows, c.query(sql, p));
  std::vector<Transfer> out;
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Transfer x;
    x.id = rows.i(i, "id");
    x.from_store_id = rows.i(i, "from_store_id");
    x.to_store_id = rows.i(i, "to_store_id");
    x.from_store_name = rows.s(i, "from_name");
    x.to_store_name = rows.s(i, "to_name");
    x.status = rows.s(i, "status");
    x.created_by_name = rows.s(i, "created_by_name");
    x.created_at = rows.s(i, "created_at");
    at[x.id] = out.size();
    out.push_back(std::move(x));
  }
  if (out.empty()) return out;
  // The early return above guarantees at least one element for back and front. The listing runs
  // from the highest id to the lowest, so the two ends give the range of ids for the next query.
  std::int64_t lowest = out.back().id, highest = out.front().id;
  // Only the outgoing half is read. Each line was booked as two movements, so reading both would
  // show it twice. Quantities therefore keep the negative sign of the outgoing movement.
  ZM_TRY(lines, c.query(std::string(kMovementSelect) +
                            "WHERE m.business_id = $1 AND m.reference_type = 'TRANSFER' AND "
                            "m.kind = 'transfer_out' AND m.reference_id BETWEEN $2 AND $3 "
                            "ORDER BY m.id",
                        {t.business_id, std::min(lowest, highest), std::max(lowest, highest)}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto found = at.find(lines.i(i, "reference_id"));
    // The id range can also take in transfers between other outlets of the business; their lines
    // are not in `at` and are dropped.
    if (found != at.end()) out[found->second].lines.push_back(movement_row(lines, i));
  }
  return out;
}

}  // namespace

Result<std::vector<Transfer>> InventoryStore::transfers(const Tenant& t) {
  return in_tx<std::vector<Transfer>>(db_, false,
                                      [&](Connection& c) { return load_transfers(c, t, {}); });
}

// Moves stock by booking two movements per line, both referring to the transfer's id, so the
// header row has to be inserted before the lines. There is no separate line table: load_transfers
// rebuilds the lines from the ledger. A failure on any line is returned as an error for the whole
// transfer.
Result<Created> InventoryStore::create_transfer(const Tenant& t, const Actor& a,
                                                const TransferInput& in,
                                                const std::optional<Idempotency>& idem,
                                                const Render<Transfer>& render) {
  return idempotent(
      db_, clock_, t, "POST /v2/inventory/transfers", idem, [&](Connection& c) -> Result<Created> {
        std::string now = clock_.now_iso();
        ZM_TRY(from, load_store(c, t, in.from_store_id));
        ZM_TRY(to, load_store(c, t, in.to_store_id));
        ZM_TRY(by, user_display_name(c, t.business_id, a.user_id));
        // The transfer is filed under the outlet of the sending store, not that of the tenant who
        // asks for it.
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO stock_transfers (business_id, location_id, "
                             "from_store_id, to_store_id, status, created_by_name, created_at) "
                             "VALUES ($1, $2, $3, $4, 'completed', $5, $6)",
                             {t.business_id, from.location_id, from.id, to.id, by, now}));
        std::string reason = in.reason.empty() ? "Transfer to " + to.name : in.reason;
        for (std::size_t i = 0; i < in.lines.size(); ++i) {
          const auto& line = in.lines[i];
          std::string path = "items[" + std::to_string(i) + "].";
          // Handled by hand instead of with ZM_TRY so that the message can name the line and field
          // at fault, for example items[1].inventory_item_id.
          auto item = load_stock_item(c, t, line.item_id, true);
          if (!item) {
            Error e = item.error();
            e.message = path + "inventory_item_id: " + e.message;
            return e;
          }
          ZM_TRY(milli, quantity_milli(*item, line.quantity, line.unit_id, path));
          // The outgoing half comes first: if the store is short, post refuses it and the
          // receiving side is never booked. The caller's reason, or the default text, appears only
          // on this half.
          ZM_CHECK(post(c, t,
                        {&from, &*item, "transfer_out", "TRANSFER", id, -milli, item->cost_paise,
                         reason, by, now, a.user_id}));
          // Same quantity and cost with the opposite sign, so 2,000 thousandths leave one store as
          // -2,000 and reach the other as 2,000. The stock of the business and its value stay the
          // same.
          ZM_CHECK(post(c, t,
                        {&to, &*item, "transfer_in", "TRANSFER", id, milli, item->cost_paise,
                         "Transfer from " + from.name, by, now, a.user_id}));
        }
        // The new transfer's row is visible to its own transaction, so the reload finds it and
        // at(0) has an element.
        ZM_TRY(made, load_transfers(c, t, id));
        return Created{201, render(made.at(0))};
      });
}

// ---- suppliers

namespace {

// The nested braces fill the supplier's input part by position. Its members are all text, so a
// changed order would compile and swap fields such as email and phone.
Supplier supplier_row(const Rows& r, std::size_t i) {
  return {
      r.i(i, "id"),
      {r.s(i, "name"), r.s(i, "contact_person"), r.s(i, "email"), r.s(i, "phone"), r.s(i, "gstin")},
      r.s(i, "created_at")};
}

// Suppliers belong to the business and not to an outlet, so the outlet plays no part in the
// lookup.
Result<Supplier> load_supplier(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM suppliers WHERE id = $1 AND business_id = $2",
                       {id, t.business_id}));
  if (rows.empty()) return Error::not_found("Supplier " + std::to_string(id) + " not found");
  return supplier_row(rows, 0);
}

}  // namespace

Result<std::vector<Supplier>> InventoryStore::suppliers(const Tenant& t) {
  return in_tx<std::vector<Supplier>>(
      db_, false, [&](Connection& c) -> Result<std::vector<Supplier>> {
        ZM_TRY(rows, c.query("SELECT * FROM suppliers WHERE business_id = $1 ORDER BY name, id",
                             {t.business_id}));
        std::vector<Supplier> out;
        for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(supplier_row(rows, i));
        return out;
      });
}

Result<Created> InventoryStore::create_supplier(const Tenant& t, const SupplierInput& in,
                                                const std::optional<Idempotency>& idem,
                                                const Render<Supplier>& render) {
  return idempotent(db_, clock_, t, "POST /v2/suppliers", idem,
                    [&](Connection& c) -> Result<Created> {
                      ZM_TRY(id, insert_id(c,
                                           "INSERT INTO suppliers (business_id, name, "
                                           "contact_person, email, phone, gstin, created_at) "
                                           "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                                           {t.business_id, in.name, in.contact_person, in.email,
                                            in.phone, in.gstin, clock_.now_iso()}));
                      return created_as(load_supplier(c, t, id), render);
                    });
}

// ---- purchase orders

namespace {

// Loads the outlet's purchase orders with their lines, or a single one when an id is given. Even
// with an id the outlet must match, so an order of another outlet of the same business reads as
// not found through load_purchase_order.
Result<std::vector<PurchaseOrder>> load_purchase_orders(Connection& c, const Tenant& t,
                                                        std::optional<std::int64_t> id,
                                                        bool lock = false) {
  std::string sql =
      "SELECT p.*, s.name AS supplier_name, l.name AS location_name FROM purchase_orders p JOIN "
      "suppliers s ON s.id = p.supplier_id JOIN locations l ON l.id = p.location_id WHERE "
      "p.business_id = $1 AND p.location_id = $2";
  Params params{t.business_id, t.location_id};
  if (id) {
    sql += " AND p.id = $3";
    params.push_back(*id);
  }
  sql += " ORDER BY p.id DESC LIMIT 500";
  // FOR UPDATE OF p locks the order rows and leaves the joined supplier and location rows free.
  // The clause is added for PostgreSQL only; other dialects run the plain query even when `lock`
  // is set.
  if (lock && c.dialect() == Dialect::kPostgres) sql += " FOR UPDATE OF p";
  ZM_TRY(rows, c.query(sql, params));
  std::vector<PurchaseOrder> out;
  std::map<std::int64_t, std::size_t> at;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PurchaseOrder po;
    po.id = rows.i(i, "id");
    po.location_id = rows.i(i, "location_id");
    po.supplier_id = rows.i(i, "supplier_id");
    po.total_paise = rows.i(i, "total_paise");
    po.po_number = rows.s(i, "po_number");
    po.status = rows.s(i, "status");
    po.supplier_name = rows.s(i, "supplier_name");
    po.location_name = rows.s(i, "location_name");
    po.created_at = rows.s(i, "created_at");
    po.updated_at = rows.s(i, "updated_at");
    at[po.id] = out.size();
    out.push_back(std::move(po));
  }
  if (out.empty()) return out;
  // The orders come newest first, so back has the lowest id and front the highest, which is the
  // order BETWEEN needs. The unit is read from the ingredient as it is now, since the order line
  // stores none.
  ZM_TRY(lines, c.query("SELECT l.*, i.name AS item_name, i.unit_id FROM purchase_order_lines l "
                        "JOIN inventory_items i ON i.id = l.item_id WHERE l.business_id = $1 AND "
                        "l.po_id BETWEEN $2 AND $3 ORDER BY l.id",
                        {t.business_id, out.back().id, out.front().id}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto found = at.find(lines.i(i, "po_id"));
    // The id range may include orders of other outlets of the business; their lines find no order
    // here and are skipped.
    if (found == at.end()) continue;
    out[found->second].lines.push_back({lines.i(i, "item_id"), lines.i(i, "unit_id"),
                                        lines.i(i, "qty_milli"), lines.i(i, "received_milli"),
                                        lines.i(i, "unit_price_paise"), lines.s(i, "item_name")});
  }
  return out;
}

// Turns the empty list of an unknown id into not_found. With `lock`, the order stays as read until
// the caller's transaction ends, on databases where the clause applies.
Result<PurchaseOrder> load_purchase_order(Connection& c, const Tenant& t, std::int64_t id,
                                          bool lock = false) {
  ZM_TRY(found, load_purchase_orders(c, t, id, lock));
  if (found.empty()) {
    return Error::not_found("Purchase order " + std::to_string(id) + " not found");
  }
  return std::move(found.front());
}

}  // namespace

Result<std::vector<PurchaseOrder>> InventoryStore::purchase_orders(const Tenant& t) {
  return in_tx<std::vector<PurchaseOrder>>(
      db_, false, [&](Connection& c) { return load_purchase_orders(c, t, {}); });
}

Result<PurchaseOrder> InventoryStore::purchase_order(const Tenant& t, std::int64_t id) {
  return in_tx<PurchaseOrder>(db_, false,
                              [&](Connection& c) { return load_purchase_order(c, t, id); });
}

// Everything the order needs is worked out inside `create`: checks, total, number and rows. The
// lambda keeps no state between calls, which matters because the loop at the end may run it again
// from the beginning.
Result<Created> InventoryStore::create_purchase_order(const Tenant& t, const PurchaseOrderInput& in,
                                                      const std::optional<Idempotency>& idem,
                                                      const Render<PurchaseOrder>& render) {
  auto create = [&](Connection& c) -> Result<Created> {
    std::string now = clock_.now_iso();
    // Called for the check alone. It turns a supplier of another business or an unknown id into a
    // clear not_found before anything is written.
    ZM_CHECK(load_supplier(c, t, in.supplier_id));
    std::vector<std::pair<StockItem, std::int64_t>> lines;  // ingredient, thousandths
    std::int64_t total = 0;
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
      std::string path = "items[" + std::to_string(i) + "].";
      auto item = load_stock_item(c, t, in.lines[i].item_id);
      if (!item) {
        Error e = item.error();
        e.message = path + "inventory_item_id: " + e.message;
        return e;
      }
      // An ingredient may appear once per order. Receiving finds the line by ingredient and
      // updates it by order and ingredient, so with two lines for the same one, a single delivery
      // would be added to both.
      for (const auto& [seen, unused] : lines) {
        if (seen.id == item->id) {
          return Error::invalid(path + "inventory_item_id: " + item->name +
                                " is already on this order");
        }
      }
      // Purchase quantities are always taken in the ingredient's own unit, and the line's price is
      // per that unit too, so no conversion of the price is needed.
      ZM_TRY(milli, quantity_milli(*item, in.lines[i].quantity, std::nullopt, path));
      total +=
          domain::stock_value(milli, in.lines[i].unit_price, domain::unit_or_kg(item->unit_id));
      lines.emplace_back(std::move(*item), milli);
    }
    // The limit is in paise: 100,000,000,000,000 paise are 1,000,000,000,000 rupees. The limit
    // itself is already refused.
    if (total >= 100'000'000'000'000) return Error::invalid("items: the total is too large");
    // Numbered per business and calendar year: PO-2026-001.
    std::string prefix = "PO-" + now.substr(0, 4) + "-";
    // The next number is the count of this year's orders plus one, so it holds only as long as
    // orders are not removed. With 8 orders the next ends in 009, and with 999 it ends in 1000,
    // since the padding only fills up to three digits.
    ZM_TRY(count, c.query("SELECT COUNT(*) AS n FROM purchase_orders WHERE business_id = $1 AND "
                          "po_number LIKE $2",
                          {t.business_id, prefix + "%"}));
    std::string n = std::to_string(count.i(0, "n") + 1);
    std::string number = prefix + std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
    ZM_TRY(id, insert_id(
                   c,
                   "INSERT INTO purchase_orders (business_id, location_id, supplier_id, "
                   "po_number, status, total_paise, created_at, updated_at) VALUES ($1, "
                   "$2, $3, $4, $5, $6, $7, $7)",
                   {t.business_id, t.location_id, in.supplier_id, number, in.status, total, now}));
    // `lines` received one entry per input line in the same order, so index i reads the quantity
    // from one and the price from the other. Nothing has been received yet, hence the literal 0.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ZM_CHECK(
          c.query("INSERT INTO purchase_order_lines (business_id, po_id, item_id, qty_milli, "
                  "received_milli, unit_price_paise) VALUES ($1, $2, $3, $4, 0, $5)",
                  {t.business_id, id, lines[i].first.id, lines[i].second, in.lines[i].unit_price}));
    }
    return created_as(load_purchase_order(c, t, id), render);
  };
  // The whole `idempotent` call is repeated, not just the insert, so that the count is taken again
  // and sees the order that won. After three repeats, that is four runs in all, the violation is
  // returned to the caller. Other errors are returned at once.
  for (int attempt = 0;; ++attempt) {
    auto r = idempotent(db_, clock_, t, "POST /v2/inventory/purchase-orders", idem, create);
    // Two orders numbered at once: the loser takes the next number.
    if (!r && r.error().unique_violation && attempt < 3) continue;
    return r;
  }
}

Result<PurchaseOrder> InventoryStore::send_purchase_order(const Tenant& t, std::int64_t id) {
  return in_tx<PurchaseOrder>(db_, true, [&](Connection& c) -> Result<PurchaseOrder> {
    // The status is checked on a locked row, so of two sends at the same time on PostgreSQL the
    // second waits, then finds "sent" and is refused.
    ZM_TRY(po, load_purchase_order(c, t, id, true));
    if (po.status != "draft") {
      return Error::conflict("Purchase order " + po.po_number + " is " + po.status +
                             "; only a draft can be sent");
    }
    ZM_CHECK(
        c.query("UPDATE purchase_orders SET status = 'sent', updated_at = $1 WHERE id = $2 "
                "AND business_id = $3",
                {clock_.now_iso(), id, t.business_id}));
    return load_purchase_order(c, t, id);
  });
}

// Books a delivery against a sent or partly received order. For each delivered line it checks what
// is still due, folds the price into the ingredient's average cost, books the movement and raises
// the received quantity; then the order's status follows from its lines. The steps share one
// transaction, so an error on a later line also concerns the earlier ones.
Result<PurchaseOrder> InventoryStore::receive_purchase_order(const Tenant& t, const Actor& a,
                                                             std::int64_t id,
                                                             const ReceiptInput& in) {
  return in_tx<PurchaseOrder>(db_, true, [&](Connection& c) -> Result<PurchaseOrder> {
    std::string now = clock_.now_iso();
    // The lock makes two deliveries for the same order run one after the other where the clause
    // applies, so the second sees the quantities received by the first when it works out what is
    // due.
    ZM_TRY(po, load_purchase_order(c, t, id, true));
    if (po.status == "draft") {
      return Error::conflict("Purchase order " + po.po_number +
                             " is a draft; send it before receiving");
    }
    if (po.status == "received") {
      return Error::conflict("Purchase order " + po.po_number + " is already received");
    }
    ZM_TRY(store, store_or_main(c, t, in.store_id, now));
    ZM_TRY(by, user_display_name(c, t.business_id, a.user_id));
    std::vector<ReceiptLineInput> receipt = in.lines;
    // A request without lines means that whatever is still due has arrived. With 10 ordered and 4
    // received, the line becomes 6 in the ingredient's unit; lines already complete are left out.
    // The lines then pass through the same checks as ones sent by the client.
    if (receipt.empty()) {
      for (const auto& l : po.lines) {
        if (l.received_milli >= l.qty_milli) continue;
        receipt.push_back(
            {l.item_id,
             domain::from_milli(l.qty_milli - l.received_milli, domain::unit_or_kg(l.unit_id)),
             std::nullopt});
      }
    }
    std::string reason = "PO #" + po.po_number + " Received";
    for (std::size_t i = 0; i < receipt.size(); ++i) {
      std::string path = "items[" + std::to_string(i) + "].";
      // A pointer into po.lines and not a copy, because the received quantity is raised through it
      // further down and the completeness check reads the same lines.
      PurchaseLine* line = nullptr;
      for (auto& l : po.lines) {
        if (l.item_id == receipt[i].item_id) line = &l;
      }
      if (!line) {
        return Error::invalid(path + "inventory_item_id: " + std::to_string(receipt[i].item_id) +
                              " is not on purchase order " + po.po_number);
      }
      // Loaded anew for each delivered line. If the request names one ingredient twice, the second
      // pass starts from the average cost that the first has written.
      ZM_TRY(item, load_stock_item(c, t, line->item_id, true));
      const StockUnit& unit = domain::unit_or_kg(item.unit_id);
      ZM_TRY(milli, quantity_milli(item, receipt[i].quantity, std::nullopt, path));
      // An earlier over-delivery makes the difference negative; it counts as nothing due. With
      // 5,000 ordered and 5,500 received, `due` is 0 and any further quantity needs
      // allow_over_receipt.
      std::int64_t due = std::max<std::int64_t>(0, line->qty_milli - line->received_milli);
      if (milli > due && !in.allow_over_receipt) {
        return Error::conflict(path + "quantity: " + domain::quantity_text(milli, unit) +
                               " is more than the " + domain::quantity_text(due, unit) +
                               " still due on " + po.po_number +
                               "; send allow_over_receipt to accept it");
      }
      // The price on the delivery wins over the price agreed on the order; without one the order's
      // price is used.
      std::int64_t cost = receipt[i].unit_cost.value_or(line->unit_price_paise);
      // The quantity held is summed over the stores of the whole business, not just this outlet,
      // because an ingredient has a single cost shared by them. It has to be read before the
      // movement is booked, or the delivery itself would count as old stock in the average.
      ZM_TRY(held, c.query("SELECT COALESCE(SUM(qty_milli), 0) AS held FROM stock_balances "
                           "WHERE business_id = $1 AND item_id = $2",
                           {t.business_id, item.id}));
      std::int64_t average =
          domain::weighted_average_cost(held.i(0, "held"), item.cost_paise, milli, cost);
      ZM_CHECK(
          c.query("UPDATE inventory_items SET cost_paise = $1 WHERE id = $2 AND "
                  "business_id = $3",
                  {average, item.id, t.business_id}));
      // The movement records the price of this delivery, while the ingredient keeps the average.
      // The ledger thus still shows what was paid each time.
      ZM_CHECK(post(
          c, t,
          {&store, &item, "purchase", "PURCHASE", po.id, milli, cost, reason, by, now, a.user_id}));
      // Keeps the copy in memory in step with the row updated next. A second line for the same
      // ingredient then sees the smaller amount due, and the completeness check needs no new
      // query.
      line->received_milli += milli;
      ZM_CHECK(
          c.query("UPDATE purchase_order_lines SET received_milli = received_milli + $1 "
                  "WHERE po_id = $2 AND item_id = $3 AND business_id = $4",
                  {milli, po.id, item.id, t.business_id}));
    }
    // The order is complete once each of its lines has received at least what was ordered; lines
    // missing from this delivery count as well. One short line makes it partially_received, which
    // allows further deliveries.
    bool complete = true;
    for (const auto& l : po.lines) complete = complete && l.received_milli >= l.qty_milli;
    ZM_CHECK(
        c.query("UPDATE purchase_orders SET status = $1, updated_at = $2 WHERE id = $3 AND "
                "business_id = $4",
                {complete ? "received" : "partially_received", now, po.id, t.business_id}));
    return load_purchase_order(c, t, id);
  });
}

// ---- sales

namespace {
// Written as the author's name on movements that an order causes, together with user id 0, since
// no person booked them.
constexpr const char* kSaleAuthor = "POS Auto Deduction";
}  // namespace

namespace {

using RecipeUse = std::function<Status(const SoldLine&, std::int64_t, std::int64_t)>;

// Calls `use` with what `line` takes of the ingredient of recipe line `i` of `rows` (its
// thousandths per batch divided by the batch's yield and times the quantity sold), unless that
// rounds to nothing.
Status use_recipe_line(const Rows& rows, std::size_t i, const SoldLine& line,
                       const RecipeUse& use) {
  double yield = rows.d(i, "yield_quantity");
  // A batch that takes 1,000 thousandths and yields 4 portions uses 500 for 2 sold. A yield of
  // zero or less is treated as 1, which avoids the division by zero and reads the recipe as one
  // portion. Rounding comes after the multiplication, so the fraction of one portion is not lost
  // on larger quantities.
  double milli = static_cast<double>(rows.i(i, "qty_milli")) * static_cast<double>(line.quantity) /
                 (yield > 0 ? yield : 1);
  auto taken = static_cast<std::int64_t>(std::llround(milli));
  // One thousandth per batch with a yield of 4 gives 0.25 for a single portion, which rounds to 0;
  // a movement of nothing would only fill the ledger.
  if (taken <= 0) return ok_status();
  return use(line, rows.i(i, "item_id"), taken);
}

// What the dishes' recipes of `lines` take: `use(line, item_id, thousandths)` for every
// ingredient of the recipe of every line (the variant's own recipe, else the dish's), the batch
// divided by its yield and times the quantity sold. Lines without a recipe call nothing.
Status for_each_dish_recipe_use(Connection& c, const Tenant& t, const std::vector<SoldLine>& lines,
                                const RecipeUse& use) {
  // An empty list would produce "IN ()", which is not valid SQL.
  if (lines.empty()) return ok_status();
  std::string sql =
      "SELECT r.menu_item_id, r.variant_id, r.yield_quantity, l.item_id, l.qty_milli FROM "
      "recipes r JOIN recipe_lines l ON l.recipe_id = r.id WHERE r.business_id = $1 AND "
      "r.menu_item_id IN (";
  Params p{t.business_id};
  // $1 is the business, so the first dish takes $2. A dish that occurs on several lines is bound
  // several times, which does not repeat any rows in the result.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    sql += (i ? ", $" : "$") + std::to_string(i + 2);
    p.push_back(lines[i].menu_item_id);
  }
  ZM_TRY(rows, c.query(sql + ") ORDER BY l.id", p));
  if (rows.empty()) return ok_status();
  for (const auto& line : lines) {
    // The variant's own recipe wins over the dish's.
    bool has_own = false;
    // Looks through all rows before using any, since the variant's recipe may come after the
    // dish's in the result. The join returns recipes that have lines, so a variant's recipe
    // without lines does not count and the dish's recipe applies.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      has_own = has_own ||
                (rows.i(i, "menu_item_id") == line.menu_item_id && line.variant_id &&
                 !rows.is_null(i, "variant_id") && rows.i(i, "variant_id") == *line.variant_id);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows.i(i, "menu_item_id") != line.menu_item_id) continue;
      bool dish_wide = rows.is_null(i, "variant_id");
      // With an own recipe, rows for the dish and for other variants are skipped; without one,
      // just the dish-wide rows remain. If only variant 5 has its own recipe, variant 5 uses that
      // and variant 6 uses the dish's, never both. When has_own is true the line has a variant, so
      // the dereference has a value, and the null test comes before the column is read.
      if (has_own ? dish_wide || rows.i(i, "variant_id") != *line.variant_id : !dish_wide) {
        continue;
      }
      ZM_CHECK(use_recipe_line(rows, i, line, use));
    }
  }
  return ok_status();
}

// The business's add-on groups and the groups each dish of `lines` offers: what tells which
// option a sold add-on is.
class AddonCatalogue {
 public:
  // Reads what is needed to match add-ons in two queries, so that match can then run for each sold
  // add-on without touching the database.
  static Result<AddonCatalogue> load(Connection& c, const Tenant& t,
                                     const std::vector<SoldLine>& lines) {
    AddonCatalogue cat;
    ZM_TRY(groups, c.query("SELECT id, options_json FROM addon_groups WHERE business_id = $1 "
                           "ORDER BY id",
                           {t.business_id}));
    for (std::size_t i = 0; i < groups.size(); ++i) {
      domain::AddonGroupOptions g{groups.i(i, "id"), {}};
      for (const auto& o : parse_or(groups.s(i, "options_json"), json::array())) {
        // An option without an integer id cannot be tied to a recipe and is left out. One without
        // a name is kept with an empty name, as its id may still match.
        if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer()) continue;
        g.options.push_back(
            {o["id"].get<std::int64_t>(), o.contains("name") && o["name"].is_string()
                                              ? o["name"].get<std::string>()
                                              : std::string()});
      }
      cat.groups_.push_back(std::move(g));
    }
    // Only dishes that were sold with add-ons need their groups; the set also removes repeats
    // across lines.
    std::set<std::int64_t> dishes;
    for (const auto& l : lines) {
      if (!l.addons.empty()) dishes.insert(l.menu_item_id);
    }
    // Deleted dishes too: their lines still name their add-ons.
    std::string sql = "SELECT id, addon_group_ids_json FROM menu_items WHERE business_id = $1";
    Params p{t.business_id};
    // Up to 100 dishes are named in the query; beyond that the filter is dropped and the dishes of
    // the whole business are read, which keeps the number of parameters bounded. Extra dishes do
    // no harm because match looks up by id.
    if (dishes.size() <= 100) {
      // The leading 0 keeps the list valid when no dish has add-ons, and lets each id be appended
      // with a comma in front. The placeholder number is the size of the parameter list after the
      // push, so the first dish gets $2.
      sql += " AND id IN (0";
      for (auto d : dishes) {
        p.push_back(d);
        sql += ", $" + std::to_string(p.size());
      }
      sql += ")";
    }
    ZM_TRY(items, c.query(sql, p));
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Indexing creates an entry even for a dish that offers no groups; the order of the ids as
      // stored is kept.
      auto& ids = cat.dish_groups_[items.i(i, "id")];
      for (const auto& v : parse_or(items.s(i, "addon_group_ids_json"), json::array())) {
        if (v.is_number_integer()) ids.push_back(v.get<std::int64_t>());
      }
    }
    return cat;
  }

  // The option a unit of `dish` sold with `addon` carries; none when no option fits.
  std::optional<domain::AddonRef> match(std::int64_t dish, const domain::SoldAddon& addon) const {
    // An empty list that lives as long as the program, so that a dish missing from the catalogue
    // can be passed on by reference like any other.
    static const std::vector<std::int64_t> kNone;
    auto it = dish_groups_.find(dish);
    return domain::match_sold_addon(addon, it == dish_groups_.end() ? kNone : it->second, groups_);
  }

 private:
  std::vector<domain::AddonGroupOptions> groups_;
  std::map<std::int64_t, std::vector<std::int64_t>> dish_groups_;
};

// What the recipes of the add-on options `lines` carry take, as for_each_dish_recipe_use.
Status for_each_addon_recipe_use(Connection& c, const Tenant& t, const std::vector<SoldLine>& lines,
                                 const RecipeUse& use) {
  // Orders without add-ons are common to this path, so it leaves before any query is made for
  // them.
  bool any =
      std::any_of(lines.begin(), lines.end(), [](const SoldLine& l) { return !l.addons.empty(); });
  if (!any) return ok_status();
  ZM_TRY(rows, c.query("SELECT r.addon_group_id, r.addon_option_id, r.yield_quantity, l.item_id, "
                       "l.qty_milli FROM recipes r JOIN recipe_lines l ON l.recipe_id = r.id "
                       "WHERE r.business_id = $1 AND r.addon_group_id IS NOT NULL ORDER BY l.id",
                       {t.business_id}));
  if (rows.empty()) return ok_status();
  ZM_TRY(catalogue, AddonCatalogue::load(c, t, lines));
  for (const auto& line : lines) {
    for (const auto& addon : line.addons) {
      // An add-on that matches no option takes nothing from stock and is not an error, so a sale
      // goes through even if the menu has changed since.
      auto ref = catalogue.match(line.menu_item_id, addon);
      if (!ref) continue;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows.i(i, "addon_group_id") == ref->group_id &&
            rows.i(i, "addon_option_id") == ref->option_id) {
          // The line's quantity applies to each add-on: 3 dishes sold with one add-on use that
          // add-on's recipe 3 times. An add-on listed twice on the line is counted twice.
          ZM_CHECK(use_recipe_line(rows, i, line, use));
        }
      }
    }
  }
  return ok_status();
}

// What the recipes of `lines` take: their dishes' and their add-ons'.
Status for_each_recipe_use(Connection& c, const Tenant& t, const std::vector<SoldLine>& lines,
                           const RecipeUse& use) {
  // Dishes come first and add-ons second. An ingredient used by both is reported separately by
  // each, so one order can book several movements for the same ingredient.
  ZM_CHECK(for_each_dish_recipe_use(c, t, lines, use));
  return for_each_addon_recipe_use(c, t, lines, use);
}

// A movement of `sign` (-1 out, +1 back in) of the outlet's main store for every ingredient the
// recipes of `lines` take.
Status post_recipe_movements(Connection& c, const Tenant& t, std::int64_t order_id,
                             const std::vector<SoldLine>& lines, int sign, const std::string& kind,
                             const std::string& reason, const std::string& now) {
  // Filled on first use inside the callback. An order whose dishes have no recipes therefore does
  // not create a main store, and one with many ingredients looks the store up once.
  std::optional<StockStore> store;
  return for_each_recipe_use(
      c, t, lines, [&](const SoldLine&, std::int64_t item_id, std::int64_t taken) -> Status {
        // The row alone: a posting needs the ingredient's unit and cost, not its balances.
        ZM_TRY(rows, c.query("SELECT * FROM inventory_items WHERE id = $1 AND business_id = $2 "
                             "AND deleted = 0" +
                                 std::string(for_update(c)),
                             {item_id, t.business_id}));
        // A hidden ingredient is skipped and the remaining ones are still booked, so one missing
        // ingredient does not stop the sale.
        if (rows.empty()) return ok_status();  // deleted since
        std::optional<StockItem> item = stock_item_row(rows, 0);
        if (!store) {
          ZM_TRY(main, main_store(c, t, now));
          store = main;
        }
        // The cost is the ingredient's cost at this moment, so later changes do not alter what the
        // sale is valued at. "ORDER" is passed explicitly because "sale_return" has no entry in
        // reference_of.
        ZM_CHECK(post(c, t,
                      {&*store, &*item, kind, "ORDER", order_id, sign * taken, item->cost_paise,
                       reason, kSaleAuthor, now, 0}));
        return ok_status();
      });
}

}  // namespace

// Turns the add-ons stored on an order line into values that can be matched. Anything but an array
// gives an empty list, and elements that are not objects are skipped. Each object yields exactly
// one entry, even without an id or a name; unmapped_sales relies on that when it converts a single
// add-on.
std::vector<domain::SoldAddon> sold_addons(const json& stored) {
  std::vector<domain::SoldAddon> out;
  if (!stored.is_array()) return out;
  for (const auto& a : stored) {
    if (!a.is_object()) continue;
    domain::SoldAddon addon;
    if (a.contains("id")) addon.id = domain::sold_addon_id(a["id"]);
    if (a.contains("name") && a["name"].is_string()) addon.name = a["name"].get<std::string>();
    out.push_back(std::move(addon));
  }
  return out;
}

// Takes stock out for a sale. The kind "sale" is what lets post drive the balance below zero, so a
// sale is not blocked by stock that was never booked in.
Status write_sale_movements(Connection& c, const Tenant& t, std::int64_t order_id,
                            const std::string& order_number, const std::vector<SoldLine>& lines,
                            const std::string& now) {
  return post_recipe_movements(c, t, order_id, lines, -1, "sale", "Order " + order_number, now);
}

// Puts back what the given lines take according to the recipes as they are now. The caller passes
// just the quantities that come back, not the whole order.
Status return_sold_lines(Connection& c, const Tenant& t, std::int64_t order_id,
                         const std::vector<SoldLine>& lines, const std::string& reason,
                         const std::string& now) {
  return post_recipe_movements(c, t, order_id, lines, 1, "sale_return", reason, now);
}

// Undoes a sale from the ledger and not from the recipes: each sale movement is booked again with
// the opposite sign, in the same store and at the same cost. A recipe or cost changed since the
// sale thus makes no difference, and an order that took nothing from stock has nothing to undo.
Status reverse_sale_movements(Connection& c, const Tenant& t, std::int64_t order_id,
                              const std::string& now) {
  ZM_TRY(sold, c.query(std::string(kMovementSelect) +
                           "WHERE m.business_id = $1 AND m.reference_type = 'ORDER' AND "
                           "m.reference_id = $2 AND m.kind = 'sale' ORDER BY m.id",
                       {t.business_id, order_id}));
  for (std::size_t i = 0; i < sold.size(); ++i) {
    ZM_TRY(store, load_store(c, t, sold.i(i, "store_id")));
    // Unlike the path for sales, this does not filter on `deleted`: an ingredient hidden after the
    // sale still gets its stock back, so its ledger adds up.
    ZM_TRY(rows, c.query("SELECT * FROM inventory_items WHERE id = $1 AND business_id = $2",
                         {sold.i(i, "item_id"), t.business_id}));
    if (rows.empty()) continue;
    StockItem item = stock_item_row(rows, 0);
    // The sale's quantity is negative, so negating it brings the stock back in: -500 becomes 500.
    // The store may belong to any outlet of the business, since it is taken from the movement
    // itself.
    ZM_CHECK(post(
        c, t,
        {&store, &item, "sale_return", "ORDER", order_id, -sold.i(i, "qty_milli"),
         sold.i(i, "unit_cost_paise"), "Cancelled: " + sold.s(i, "reason"), kSaleAuthor, now, 0}));
  }
  return ok_status();
}

// ---- settings

namespace {

Result<InventorySettings> load_inventory_settings(Connection& c, const Tenant& t) {
  ZM_TRY(rows, c.query("SELECT * FROM inventory_settings WHERE business_id = $1", {t.business_id}));
  InventorySettings s;
  // A business that has never saved settings gets the defaults of InventorySettings; reading does
  // not create a row.
  if (rows.empty()) return s;
  // Any stored text other than "settlement" reads as "kot", so callers only have to handle these
  // two values.
  s.deduct_stock_at = rows.s(0, "deduct_stock_at") == "settlement" ? "settlement" : "kot";
  s.negative_stock_red = rows.i(0, "negative_stock_red") != 0;
  return s;
}

// The order lines `from` selects (an SQL "FROM order_items i … WHERE …" over `params`), each with
// its add-ons and what was sold of it less what was refunded; a line refunded in full is left out.
Result<std::vector<SoldLine>> read_sold_lines(Connection& c, const std::string& from,
                                              const Params& params) {
  // `from` is placed in the SQL as it stands and must be text from the code, with values passed
  // through `params`. It has to name order_items as `i`, since the columns and the ordering use
  // that alias.
  ZM_TRY(rows, c.query("SELECT i.menu_item_id, i.variant_id, i.quantity - i.refunded_quantity AS "
                       "q, i.addons_json " +
                           from + " ORDER BY i.id",
                       params));
  std::vector<SoldLine> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A line with 3 sold and 1 refunded counts as 2; with 3 refunded it is dropped and its add-ons
    // go with it.
    if (rows.i(i, "q") <= 0) continue;
    SoldLine l{rows.i(i, "menu_item_id"), std::nullopt, rows.i(i, "q"),
               sold_addons(parse_or(rows.s(i, "addons_json"), json::array()))};
    if (!rows.is_null(i, "variant_id")) l.variant_id = rows.i(i, "variant_id");
    out.push_back(std::move(l));
  }
  return out;
}

// The sold quantities of an order's lines, less what was refunded.
Result<std::vector<SoldLine>> sold_lines(Connection& c, const Tenant& t, std::int64_t order_id) {
  return read_sold_lines(c, "FROM order_items i WHERE i.order_id = $1 AND i.business_id = $2",
                         {order_id, t.business_id});
}

}  // namespace

Result<bool> deducts_at_settlement(Connection& c, const Tenant& t) {
  ZM_TRY(s, load_inventory_settings(c, t));
  return s.deduct_stock_at == "settlement";
}

Status deduct_settled_order(Connection& c, const Tenant& t, std::int64_t order_id,
                            const std::string& now) {
  // Marked first, in the same transaction: a second settlement path finds it done.
  ZM_TRY(marked, c.query("UPDATE orders SET stock_deducted = 1 WHERE id = $1 AND business_id = $2 "
                         "AND stock_deducted = 0 RETURNING order_number",
                         {order_id, t.business_id}));
  // No row comes back when the order was already marked, and equally when the id is unknown to the
  // business; both end without a movement and without an error. The condition on stock_deducted in
  // the UPDATE is what makes a repeated call harmless.
  if (marked.empty()) return ok_status();
  ZM_TRY(lines, sold_lines(c, t, order_id));
  // The order number returned by the update goes into the reason of each movement, which saves
  // reading the order again.
  return write_sale_movements(c, t, order_id, marked.s(0, "order_number"), lines, now);
}

Result<InventorySettings> InventoryStore::settings(const Tenant& t) {
  return in_tx<InventorySettings>(db_, false,
                                  [&](Connection& c) { return load_inventory_settings(c, t); });
}

Result<InventorySettings> InventoryStore::update_settings(const Tenant& t,
                                                          const Edit<InventorySettings>& edit) {
  return in_tx<InventorySettings>(db_, true, [&](Connection& c) -> Result<InventorySettings> {
    // Starts from the stored settings, or the defaults if there are none, so that an edit of one
    // setting keeps the other.
    ZM_TRY(next, load_inventory_settings(c, t));
    ZM_CHECK(edit(next));
    // One statement covers both the first save and later ones. The values are read back
    // afterwards, so the answer shows them as load_inventory_settings interprets them.
    ZM_CHECK(c.query(
        "INSERT INTO inventory_settings (business_id, deduct_stock_at, negative_stock_red) VALUES "
        "($1, $2, $3) ON CONFLICT (business_id) DO UPDATE SET deduct_stock_at = "
        "excluded.deduct_stock_at, negative_stock_red = excluded.negative_stock_red",
        {t.business_id, next.deduct_stock_at, std::int64_t{next.negative_stock_red ? 1 : 0}}));
    return load_inventory_settings(c, t);
  });
}

// ---- recipe coverage and usage

Result<std::vector<UnmappedSale>> InventoryStore::unmapped_sales(const Tenant& t,
                                                                 const std::string& since) {
  return in_tx<std::vector<UnmappedSale>>(
      db_, false, [&](Connection& c) -> Result<std::vector<UnmappedSale>> {
        // Shared by the query for dishes and the one for add-ons so that both look at the same
        // orders. The LEFT JOIN keeps order lines whose dish no longer exists.
        const std::string sold =
            "FROM order_items i JOIN orders o ON o.id = i.order_id LEFT JOIN menu_items mi ON "
            "mi.id = i.menu_item_id AND mi.business_id = o.business_id WHERE o.business_id = $1 "
            "AND o.location_id = $2 AND o.status <> 'cancelled' AND o.created_at >= $3";
        Params p{t.business_id, t.location_id, since};
        // The dish's name now; the order line's when the dish is gone.
        ZM_TRY(lines,
               c.query("SELECT i.menu_item_id, i.variant_id, COALESCE(MAX(mi.name), "
                       "MAX(i.item_name)) AS item_name, MAX(i.variant_name) AS variant_name, "
                       "SUM(i.quantity) AS quantity, SUM(i.total_price_paise) AS sales, "
                       "COUNT(DISTINCT o.id) AS orders " +
                           sold + " GROUP BY i.menu_item_id, i.variant_id",
                       p));
        ZM_TRY(recipes, c.query("SELECT menu_item_id, variant_id, addon_group_id, "
                                "addon_option_id FROM recipes WHERE business_id = $1",
                                {t.business_id}));
        // A dish-wide recipe covers the dish and its variants, while a variant's recipe covers
        // that variant alone. A line sold without a variant is therefore unmapped when the dish
        // has recipes for its variants only. This follows the choice made in
        // for_each_dish_recipe_use.
        auto mapped = [&](std::int64_t dish, std::optional<std::int64_t> variant) {
          for (std::size_t i = 0; i < recipes.size(); ++i) {
            if (recipes.i(i, "menu_item_id") != dish) continue;
            if (recipes.is_null(i, "variant_id")) return true;
            if (variant && recipes.i(i, "variant_id") == *variant) return true;
          }
          return false;
        };
        std::vector<UnmappedSale> out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          UnmappedSale u;
          u.menu_item_id = lines.i(i, "menu_item_id");
          if (!lines.is_null(i, "variant_id")) u.variant_id = lines.i(i, "variant_id");
          if (mapped(u.menu_item_id, u.variant_id)) continue;
          u.kind = u.variant_id ? "variant" : "dish";
          u.item_name = lines.s(i, "item_name");
          u.variant_name = lines.s(i, "variant_name");
          u.quantity = lines.i(i, "quantity");
          u.sales_paise = lines.i(i, "sales");
          u.orders = lines.i(i, "orders");
          out.push_back(std::move(u));
        }
        // An add-on sold is listed by its name unless it is an option with a recipe.
        ZM_TRY(addons, c.query("SELECT o.id AS order_id, i.menu_item_id, i.quantity, "
                               "i.addons_json " +
                                   sold + " AND i.addons_json <> '[]'",
                               p));
        // Built only to tell the catalogue which dishes to load. It reads the dish and whether
        // there are add-ons, so the quantity is left at 0 and the variant unset.
        std::vector<SoldLine> addon_lines;
        for (std::size_t i = 0; i < addons.size(); ++i) {
          addon_lines.push_back({addons.i(i, "menu_item_id"), std::nullopt, 0,
                                 sold_addons(parse_or(addons.s(i, "addons_json"), json::array()))});
        }
        std::set<std::pair<std::int64_t, std::int64_t>> with_recipe;
        for (std::size_t i = 0; i < recipes.size(); ++i) {
          // The recipes query returns those of dishes and add-ons together; a null group marks a
          // dish's recipe.
          if (recipes.is_null(i, "addon_group_id")) continue;
          with_recipe.insert({recipes.i(i, "addon_group_id"), recipes.i(i, "addon_option_id")});
        }
        // Without any add-on recipe there is nothing to match against, so the catalogue is not
        // loaded and each named add-on counts as unmapped.
        std::optional<AddonCatalogue> catalogue;
        if (!with_recipe.empty()) {
          ZM_TRY(loaded, AddonCatalogue::load(c, t, addon_lines));
          catalogue = std::move(loaded);
        }
        auto has_recipe = [&](std::int64_t dish, const json& a) {
          if (!catalogue) return false;
          // The add-on is wrapped in an array to go through the same conversion as a real sale.
          // The caller has already checked that it is an object, so the result has one element and
          // at(0) succeeds.
          auto ref = catalogue->match(dish, sold_addons(json::array({a})).at(0));
          return ref && with_recipe.count({ref->group_id, ref->option_id}) > 0;
        };
        // Grouped by name, so the same add-on sold with different dishes becomes one entry. The
        // set beside each entry collects order ids.
        std::map<std::string, std::pair<UnmappedSale, std::set<std::int64_t>>> by_name;
        for (std::size_t i = 0; i < addons.size(); ++i) {
          for (const auto& a : parse_or(addons.s(i, "addons_json"), json::array())) {
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) continue;
            if (has_recipe(addons.i(i, "menu_item_id"), a)) continue;
            auto& [u, orders] = by_name[a["name"].get<std::string>()];
            u.kind = "addon";
            u.addon_name = a["name"].get<std::string>();
            u.quantity += addons.i(i, "quantity");
            // Add-on prices are stored as decimal amounts and a missing one counts as 0.
            // Conversion to paise comes before multiplying, so the sum is made of whole numbers:
            // 10.50 sold 3 times is 1,050 times 3, or 3,150 paise.
            double price =
                a.contains("price") && a["price"].is_number() ? a["price"].get<double>() : 0.0;
            u.sales_paise += domain::to_paise(price) * addons.i(i, "quantity");
            // A set, because an order may carry the add-on on several lines and should still count
            // once.
            orders.insert(addons.i(i, "order_id"));
          }
        }
        for (auto& [name, entry] : by_name) {
          entry.first.orders = static_cast<std::int64_t>(entry.second.size());
          out.push_back(std::move(entry.first));
        }
        // The highest sales come first, so the gaps that matter most lead the list. Being stable,
        // the sort keeps dishes ahead of add-ons with equal sales.
        std::stable_sort(out.begin(), out.end(), [](const UnmappedSale& a, const UnmappedSale& b) {
          return a.sales_paise > b.sales_paise;
        });
        return out;
      });
}

// A stock take records the count less the book as an adjustment. The book already took out what
// sales × recipes imply (and the wastage logged), so the stock takes of a period are the usage
// those do not explain: actual usage = theoretical usage − their net.
Result<VarianceReport> InventoryStore::usage_variance(const Tenant& t, const Period& asked) {
  // Builds one entry per ingredient from two sides: what the recipes of the period's deducted
  // orders imply, and what the period's stock takes recorded. An ingredient that occurs on just
  // one side is still reported. The net of the stock takes keeps its sign: a book of 10 counted as
  // 8 gives -2, which means 2 more were used than the recipes explain.
  return in_tx<VarianceReport>(db_, false, [&](Connection& c) -> Result<VarianceReport> {
    ZM_TRY(loc, c.query("SELECT timezone, day_cutoff_hour FROM locations WHERE id = $1 AND "
                        "business_id = $2",
                        {t.location_id, t.business_id}));
    std::string zone = loc.empty() ? std::string(domain::kDefaultTimeZone) : loc.s(0, "timezone");
    // A zone that cannot be resolved falls back to 330 minutes, five and a half hours ahead of
    // UTC.
    int offset = domain::zone_offset_minutes(zone).value_or(330);
    Period period = asked;
    // The end is settled first, because the default start is counted back from it. Without an end
    // the period runs to the current business day, which depends on the outlet's zone and on the
    // hour its day closes.
    if (period.to.empty()) {
      int cutoff = loc.empty() ? domain::kDefaultDayCutoffHour
                               : static_cast<int>(loc.i(0, "day_cutoff_hour"));
      period.to = domain::business_date(clock_.now_ms(), offset, cutoff);
    }
    if (period.from.empty()) {
      std::int64_t to = domain::parse_date(period.to).value_or(0);
      // Six days back plus the end day itself makes seven: an end on day 100 starts the period on
      // day 94. The offset is 0 since the value is already a plain day and must not be shifted
      // again.
      period.from = domain::local_date((to - 6) * 86'400'000, 0);
    }
    // The period's orders that took their recipes from stock: an order waiting for its
    // settlement (when stock goes at settlement) has taken nothing yet.
    const std::string deducted =
        " FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.business_id = $1 AND "
        "o.location_id = $2 AND o.status <> 'cancelled' AND o.stock_deducted = 1 AND "
        "o.business_date >= $3 AND o.business_date <= $4";
    const Params in_period{t.business_id, t.location_id, period.from, period.to};
    // Sums per dish and variant first, so the recipes are applied once per group and not once for
    // each order line.
    ZM_TRY(sold, c.query("SELECT i.menu_item_id, i.variant_id, SUM(i.quantity - "
                         "i.refunded_quantity) AS q" +
                             deducted + " GROUP BY i.menu_item_id, i.variant_id",
                         in_period));
    std::vector<SoldLine> lines;
    for (std::size_t i = 0; i < sold.size(); ++i) {
      if (sold.i(i, "q") <= 0) continue;
      // The add-ons are left empty on purpose: grouping has merged lines with different add-ons,
      // so those are read separately below.
      SoldLine l{sold.i(i, "menu_item_id"), std::nullopt, sold.i(i, "q"), {}};
      if (!sold.is_null(i, "variant_id")) l.variant_id = sold.i(i, "variant_id");
      lines.push_back(l);
    }
    // These lines carry their dish as well, but they are passed to the add-on walk alone; sending
    // them through for_each_recipe_use would count their dishes a second time.
    ZM_TRY(addon_lines, read_sold_lines(c, deducted + " AND i.addons_json <> '[]'", in_period));
    std::map<std::int64_t, UsageVariance> by_item;
    // Collects instead of booking: the same recipe walk that moves stock for a sale here just adds
    // up thousandths per ingredient, so both follow the same recipe rules.
    const RecipeUse add = [&](const SoldLine&, std::int64_t item, std::int64_t milli) -> Status {
      by_item[item].theoretical_milli += milli;
      return ok_status();
    };
    ZM_CHECK(for_each_dish_recipe_use(c, t, lines, add));
    ZM_CHECK(for_each_addon_recipe_use(c, t, addon_lines, add));
    // The period's business days as UTC bounds: local midnight of `from` to that after `to`.
    auto bound = [&](const std::string& date, int days) {
      // Local midnight is earlier than UTC midnight for a zone ahead of it. With an offset of 330
      // minutes, 19,800 seconds are taken off and the day starts at 18:30 UTC on the day before.
      // The end uses the day after `to` and is compared with "less than", so the last day is
      // included in full.
      std::int64_t day = domain::parse_date(date).value_or(0) + days;
      return domain::iso_time((day * 86400 - std::int64_t{offset} * 60) * 1000);
    };
    ZM_TRY(counts,
           c.query("SELECT m.item_id, m.qty_milli, m.unit_cost_paise, m.created_at, "
                   "i.unit_id FROM stock_movements m JOIN inventory_items i ON i.id = "
                   "m.item_id WHERE m.business_id = $1 AND m.location_id = $2 AND "
                   "m.kind = 'stock_take' AND m.created_at >= $3 AND m.created_at < "
                   "$4 ORDER BY m.id",
                   {t.business_id, t.location_id, bound(period.from, 0), bound(period.to, 1)}));
    for (std::size_t i = 0; i < counts.size(); ++i) {
      UsageVariance& v = by_item[counts.i(i, "item_id")];
      std::int64_t q = counts.i(i, "qty_milli");
      const StockUnit& u = domain::unit_or_kg(counts.i(i, "unit_id"));
      // Valued without the sign, which is put back when the value is added below, so a shortage
      // and a surplus of the same size cancel out exactly. The cost is the one stored on the
      // movement, not the ingredient's present one.
      std::int64_t value = domain::stock_value(q < 0 ? -q : q, counts.i(i, "unit_cost_paise"), u);
      v.stock_takes += 1;
      v.counted_milli += q;
      v.counted_value += q < 0 ? -value : value;
      // The rows come in order of id, so the last one written here is the latest stock take
      // booked.
      v.last_counted_at = counts.s(i, "created_at");
    }
    VarianceReport report{period, {}};
    std::vector<UsageVariance>& out = report.items;
    for (auto& [id, v] : by_item) {
      // Names and costs are read without a filter on `deleted`, so an ingredient hidden since
      // still appears. One that has no row in this business is left out of the report.
      ZM_TRY(rows, c.query("SELECT name, unit_id, cost_paise FROM inventory_items WHERE id = "
                           "$1 AND business_id = $2",
                           {id, t.business_id}));
      if (rows.empty()) continue;
      v.item_id = id;
      v.item_name = rows.s(0, "name");
      v.unit_id = rows.i(0, "unit_id");
      v.cost_paise = rows.i(0, "cost_paise");
      out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end(), [](const UsageVariance& a, const UsageVariance& b) {
      return a.item_name < b.item_name;
    });
    return report;
  });
}

}  // namespace zelmora::store
