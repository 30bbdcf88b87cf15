// /v2/inventory/stores, /v2/inventory/items[/{id}], /v2/inventory/adjustments,
// /v2/inventory/transfers, /v2/inventory/purchase-orders[/{id}[/send|/receive]], /v2/suppliers,
// /v2/recipes[/{id}].
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/business_day.h"
#include "server/src/domain/money.h"
#include "server/src/domain/recipe_costing.h"
#include "server/src/domain/stock_units.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using domain::StockUnit;
using store::Actor;
using store::InventoryStore;

// Bounds the line lists of transfers, purchase orders, receipts and recipes alike, since all of
// them go through read_lines.
constexpr std::size_t kMaxListEntries = 200;
// Both the largest "limit" a caller may ask of the adjustments list and the number used when none
// is given.
constexpr std::size_t kMaxMovements = 500;

// Ids 1 to 6 index the table at id - 1, so 1 is "Dairy & Cheese"; other ids get a general name
// instead of reading outside the array. The same range is written in kStockItemFields, so a new
// category needs both places changed.
const char* category_name(std::int64_t id) {
  static const char* kNames[] = {"Dairy & Cheese", "Fresh Produce",  "Meat & Poultry",
                                 "Oils & Sauces",  "Grains & Flour", "Packaging & Disposables"};
  return id >= 1 && id <= 6 ? kNames[id - 1] : "Ingredients";
}

// Amounts stay whole paise through every sum here and become rupees only as they are written to an
// answer, so totals gather no floating-point error.
double rupees(std::int64_t paise) { return domain::from_paise(paise); }

// ---- answers

json store_json(const store::StockStore& s) {
  return {{"id", s.id}, {"location_id", s.location_id}, {"name", s.name}, {"kind", s.kind}};
}

// Every quantity, per store and in total, is written in the ingredient's own unit. The minimum
// level and the cost each go out under two names, the same pairs kStockItemFields accepts. The
// status compares the stored milli amounts, not the converted doubles, and stock exactly at the
// minimum counts as low, so an ingredient with no stock and a minimum of 0 is "low_stock".
json stock_item_json(const store::StockItem& it) {
  const StockUnit& u = domain::unit_or_kg(it.unit_id);
  double stock = domain::from_milli(it.qty_milli, u);
  double min = domain::from_milli(it.min_milli, u);
  json stores = json::array();
  for (const auto& b : it.by_store) {
    stores.push_back({{"store_id", b.store_id},
                      {"store_name", b.store_name},
                      {"quantity", domain::from_milli(b.qty_milli, u)}});
  }
  return {{"id", it.id},
          {"name", it.name},
          {"sku", it.sku},
          {"category_id", it.category_id},
          {"category_name", category_name(it.category_id)},
          {"unit_id", it.unit_id},
          {"unit", u.abbreviation},
          {"current_stock", stock},
          {"min_stock_alert", min},
          {"min_stock_level", min},
          {"cost_price", rupees(it.cost_paise)},
          {"cost_per_unit", rupees(it.cost_paise)},
          {"stock_value", rupees(domain::stock_value(it.qty_milli, it.cost_paise, u))},
          {"status", it.qty_milli <= it.min_milli ? "low_stock" : "in_stock"},
          {"stores", stores},
          {"created_at", it.created_at}};
}

// A stored movement carries its direction in the sign of its quantity. The answer splits that in
// two: a movement of -2 kg becomes "out" with quantity 2, and its value is worked out from the
// size, so it is not negative because of the direction.
json movement_json(const store::Movement& m) {
  const StockUnit& u = domain::unit_or_kg(m.unit_id);
  std::int64_t size = m.qty_milli < 0 ? -m.qty_milli : m.qty_milli;
  json j = {{"id", m.id},
            {"store_id", m.store_id},
            {"store_name", m.store_name},
            {"inventory_item_id", m.item_id},
            {"inventory_item_name", m.item_name},
            {"movement_type", m.qty_milli < 0 ? "out" : "in"},
            {"kind", m.kind},
            {"quantity", domain::from_milli(size, u)},
            {"unit", u.abbreviation},
            {"unit_cost", rupees(m.unit_cost_paise)},
            {"value", rupees(domain::stock_value(size, m.unit_cost_paise, u))},
            {"reference_type", m.reference_type},
            {"reference_id", nullptr},
            {"reason", m.reason},
            {"created_at", m.created_at},
            {"created_by_name", m.created_by_name}};
  // The key is written as null above and replaced here, so clients find "reference_id" in every
  // movement, with or without a reference.
  if (m.reference_id) j["reference_id"] = *m.reference_id;
  return j;
}

// The lines are movements seen from the sending store, so their quantities are negative; the minus
// sign below turns -3 into the 3 that was moved. Lines of the receiving side would come out
// negative here.
json transfer_json(const store::Transfer& x) {
  json items = json::array();
  for (const auto& m : x.lines) {
    const StockUnit& u = domain::unit_or_kg(m.unit_id);
    items.push_back({{"inventory_item_id", m.item_id},
                     {"inventory_item_name", m.item_name},
                     {"quantity", domain::from_milli(-m.qty_milli, u)},
                     {"unit", u.abbreviation}});
  }
  return {{"id", x.id},
          {"from_store_id", x.from_store_id},
          {"from_store_name", x.from_store_name},
          {"to_store_id", x.to_store_id},
          {"to_store_name", x.to_store_name},
          {"status", x.status},
          {"created_at", x.created_at},
          {"created_by_name", x.created_by_name},
          {"items", items}};
}

// The supplier row has no business id of its own, so the caller passes it in; with_business binds
// it for the reply helpers, which call a writer with the row alone.
json supplier_json(const store::Supplier& s, std::int64_t business_id) {
  return {{"id", s.id},
          {"business_id", business_id},
          {"name", s.fields.name},
          {"contact_person", s.fields.contact_person},
          {"email", s.fields.email},
          {"phone", s.fields.phone},
          {"gstin", s.fields.gstin},
          {"created_at", s.created_at}};
}

// A line's total price is for the ordered quantity, whatever has been received so far. The order's
// total comes from the stored total_paise and is not added up again from the lines.
json purchase_order_json(const store::PurchaseOrder& po, std::int64_t business_id) {
  json items = json::array();
  for (const auto& l : po.lines) {
    const StockUnit& u = domain::unit_or_kg(l.unit_id);
    items.push_back(
        {{"inventory_item_id", l.item_id},
         {"inventory_item_name", l.item_name},
         {"quantity", domain::from_milli(l.qty_milli, u)},
         {"received_quantity", domain::from_milli(l.received_milli, u)},
         {"unit", u.abbreviation},
         {"unit_price", rupees(l.unit_price_paise)},
         {"total_price", rupees(domain::stock_value(l.qty_milli, l.unit_price_paise, u))}});
  }
  return {{"id", po.id},
          {"business_id", business_id},
          {"location_id", po.location_id},
          {"location_name", po.location_name},
          {"supplier_id", po.supplier_id},
          {"supplier_name", po.supplier_name},
          {"po_number", po.po_number},
          {"total_amount", rupees(po.total_paise)},
          {"status", po.status},
          {"created_at", po.created_at},
          {"updated_at", po.updated_at},
          {"items", items}};
}

// Each line involves two units: the one the ingredient is stocked and priced in (`kept`) and the
// one the recipe line is written in (`u`). The line's milli quantity is common to both, so it can
// be priced through one and shown through the other, provided both measure the same kind of thing.
json recipe_json(const store::Recipe& r) {
  json lines = json::array();
  std::int64_t batch = 0;
  for (const auto& l : r.lines) {
    const StockUnit& kept = domain::unit_or_kg(l.item_unit_id);
    const StockUnit& u = domain::unit_or_kg(l.unit_id);
    // The cost is per stock unit, so the value must be worked out with `kept`. For 200 g of an
    // ingredient at ₹450 per kg that gives ₹90; with `u` the same price would be taken per gram
    // and give ₹90,000.
    std::int64_t cost = domain::stock_value(l.qty_milli, l.item_cost_paise, kept);
    // Adds the line's whole paise, the same figure shown as its cost_contribution, so the batch
    // cost equals the sum of the lines the client sees.
    batch += cost;
    double quantity = domain::from_milli(l.qty_milli, u);
    // The ingredient's cost per the line's unit: ₹450 per kg is ₹0.45 per g.
    double per_unit = rupees(l.item_cost_paise) * static_cast<double>(u.milli_per_unit) /
                      static_cast<double>(kept.milli_per_unit);
    // The quantity and cost_per_unit are both in the line's unit, so they multiply to the
    // contribution apart from rounding: 200 g at ₹0.45 is ₹90.
    lines.push_back({{"id", l.id},
                     {"inventory_item_id", l.item_id},
                     {"inventory_item_name", l.item_name},
                     {"ingredient_name", l.item_name},
                     {"quantity", quantity},
                     {"quantity_required", quantity},
                     {"unit_id", u.id},
                     {"unit", u.abbreviation},
                     {"cost_per_unit", per_unit},
                     {"cost_contribution", rupees(cost)}});
  }
  // The ingredients make yield_quantity portions while the selling price is for one, so the food
  // cost percentage must compare the portion cost, not the batch, with the price.
  std::int64_t portion = domain::portion_cost(batch, r.yield_quantity);
  auto id_or_null = [](std::optional<std::int64_t> id) { return id ? json(*id) : json(nullptr); };
  // An add-on recipe has no dish: read_recipe sets its menu_item_id to 0, and the test on
  // addon_group_id keeps that 0 out of the answer by writing null. Note that total_bom_cost is the
  // cost of one portion, while batch_cost covers the whole yield.
  return {{"id", r.id},
          {"menu_item_id", r.addon_group_id ? json(nullptr) : json(r.menu_item_id)},
          {"menu_item_name", r.menu_item_name},
          {"item_name", r.menu_item_name},
          {"variant_id", id_or_null(r.variant_id)},
          {"variant_name", r.variant_name},
          {"addon_group_id", id_or_null(r.addon_group_id)},
          {"addon_group_name", r.addon_group_name},
          {"addon_option_id", id_or_null(r.addon_option_id)},
          {"addon_name", r.addon_name},
          {"name", r.name},
          {"yield_quantity", r.yield_quantity},
          {"ingredients", lines},
          {"batch_cost", rupees(batch)},
          {"total_bom_cost", rupees(portion)},
          {"selling_price", rupees(r.selling_price_paise)},
          {"food_cost_percentage", domain::food_cost_percent(portion, r.selling_price_paise)},
          {"created_at", r.created_at}};
}

json stock_settings_json(const store::InventorySettings& s) {
  return {{"deduct_stock_at", s.deduct_stock_at}, {"negative_stock_red", s.negative_stock_red}};
}

// A sold add-on is reported without a dish id, even though the row has a menu_item_id field; the
// client tells the two cases apart by "kind".
json unmapped_json(const store::UnmappedSale& u) {
  return {{"kind", u.kind},
          {"menu_item_id", u.kind == "addon" ? json(nullptr) : json(u.menu_item_id)},
          {"item_name", u.item_name},
          {"variant_id", u.variant_id ? json(*u.variant_id) : json(nullptr)},
          {"variant_name", u.variant_name},
          {"addon_name", u.addon_name},
          {"quantity_sold", u.quantity},
          {"sales_amount", rupees(u.sales_paise)},
          {"order_count", u.orders}};
}

json variance_json(const store::UsageVariance& v) {
  const StockUnit& u = domain::unit_or_kg(v.unit_id);
  // Without a stock take nothing is known about real usage, so the actual and variance fields are
  // null; a 0 would claim that the stock had been counted and matched.
  bool counted = v.stock_takes > 0;
  // Prices the size and puts the sign back afterwards, so an amount and its negative get the same
  // value with opposite signs, however stock_value rounds.
  auto value_of = [&](std::int64_t milli) {
    std::int64_t paise = domain::stock_value(milli < 0 ? -milli : milli, v.cost_paise, u);
    return rupees(milli < 0 ? -paise : paise);
  };
  // Variance is what was used beyond what the recipes say: the opposite of the counts' net.
  return {
      {"inventory_item_id", v.item_id},
      {"inventory_item_name", v.item_name},
      {"unit", u.abbreviation},
      {"cost_per_unit", rupees(v.cost_paise)},
      {"theoretical_usage", domain::from_milli(v.theoretical_milli, u)},
      {"theoretical_value", value_of(v.theoretical_milli)},
      {"stock_takes", v.stock_takes},
      {"last_counted_at", counted ? json(v.last_counted_at) : json(nullptr)},
      {"actual_usage", counted ? json(domain::from_milli(v.theoretical_milli - v.counted_milli, u))
                               : json(nullptr)},
      {"variance_quantity",
       counted ? json(domain::from_milli(-v.counted_milli, u)) : json(nullptr)},
      {"variance_value", counted ? json(rupees(-v.counted_value)) : json(nullptr)}};
}

// An answer writer for rows that name their business.
template <typename T>
std::function<json(const T&)> with_business(json (*fn)(const T&, std::int64_t),
                                            const http::Context& ctx) {
  // The business id is copied out of the context, so the returned function holds no reference to
  // the request. The row type is deduced from the plain function passed in, such as supplier_json.
  std::int64_t business = ctx.tenant.business_id;
  return [fn, business](const T& x) { return fn(x, business); };
}

// An error from the store passes through unchanged. No rows give an empty JSON array with status
// 200, not null and not an error.
template <typename T, typename F>
Result<http::Reply> list_reply(Result<std::vector<T>> rows, F&& to_json) {
  if (!rows) return rows.error();
  json out = json::array();
  for (const auto& r : *rows) out.push_back(to_json(r));
  return http::Reply{200, std::move(out)};
}

// The single-row partner of list_reply. It also answers updates and order actions, with status 200
// and the row as the store returned it.
template <typename T, typename F>
Result<http::Reply> one_reply(Result<T> row, F&& to_json) {
  if (!row) return row.error();
  return http::Reply{200, to_json(*row)};
}

// ---- requests

// A unit named by "unit_id" or by "unit" ("kg", "ml", "dozen"); none when neither is given.
Result<std::optional<std::int64_t>> read_unit(const json& obj, const std::string& path) {
  // An id wins over a name: when "unit_id" is present, "unit" is not looked at, not even to check
  // that the two agree.
  ZM_TRY(by_id, read_field(obj, whole("unit_id", 1, 6), path));
  if (by_id) return std::optional<std::int64_t>(std::get<std::int64_t>(*by_id));
  ZM_TRY(by_name, read_field(obj, text("unit", 32), path));
  // None is a normal outcome that the caller interprets: read_stock_item keeps the unit the
  // ingredient has, while movements, transfer lines and recipe lines pass the missing unit on to
  // the store.
  if (!by_name) return std::optional<std::int64_t>();
  // An unknown name must be an error and not none; otherwise a misspelt unit would be handled as
  // if no unit had been given, and the quantity read in the wrong one.
  const StockUnit* u = domain::unit_by_name(std::get<std::string>(*by_name));
  if (!u) return field_error(path, "unit", "is not a known unit");
  return std::optional<std::int64_t>(u->id);
}

// Quantities arrive as sizes, and 0 is refused too. Direction is expressed elsewhere, by
// movement_type or by which store is the sender, so a negative number has no meaning here.
Status positive(double quantity, const std::string& path) {
  if (quantity <= 0) return field_error(path, "quantity", "must be more than 0");
  return ok_status();
}

// The list `key` of a body, 1 to kMaxListEntries objects, each read through `table` and holding a
// positive quantity; `unit`, when set, is filled from the line's unit.
template <typename Line, std::size_t N>
Status read_lines(const json& body, const Field<Line> (&table)[N], std::vector<Line>& out,
                  std::optional<std::int64_t> Line::*unit = nullptr,
                  const std::string& key = "items") {
  // The presence test must come first, because indexing a const JSON object by a key it lacks is
  // not allowed. The message drops the last letter of `key` to make the singular, "ingredients"
  // becoming "ingredient", so a key passed here needs a plural in plain s.
  if (!given(body, key) || !body[key].is_array() || body[key].empty()) {
    return field_error({}, key, "must list at least one " + key.substr(0, key.size() - 1));
  }
  const json& list = body[key];
  // Checked before the loop, so an oversized list is refused without reading any of its lines.
  if (list.size() > kMaxListEntries) {
    return field_error({}, key, "holds more than " + std::to_string(kMaxListEntries) + " " + key);
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Gives errors the place of the line, counted from 0: a bad quantity in the third line is
    // reported under items[2].
    std::string path = key + "[" + std::to_string(i) + "]";
    Line line;
    ZM_CHECK(read_fields(list[i], table, line, path));
    ZM_CHECK(positive(line.quantity, path));
    // Purchase orders and receipts pass no member pointer, so a unit named in their lines is not
    // read. For transfers and recipes the unit is stored beside the quantity and left unset when
    // the line names none.
    if (unit) {
      ZM_TRY(named, read_unit(list[i], path));
      line.*unit = named;
    }
    // Lines are appended to whatever `out` already holds, so a caller that starts from existing
    // lines has to clear them first, as read_recipe does. When a later line fails, the earlier
    // ones stay in `out` and the caller returns the error.
    out.push_back(line);
  }
  return ok_status();
}

// A landing place for the body's raw values. The two stock levels are doubles because they are in
// the ingredient's unit, which is known only after the rest of the body has been read;
// read_stock_item then converts them to milli.
struct ItemFields {
  std::string name, sku;
  std::int64_t category_id = 1, unit_id = 1, cost = 0;
  double min_stock = 0, opening_stock = 0;
};

// Shared by create and update. The name may therefore be absent but not empty, and the create
// route checks for its presence itself. Units are not in the table because read_unit accepts them
// in two forms.
const Field<ItemFields> kStockItemFields[] = {
    {text("name", 200).not_empty(), &ItemFields::name},
    {text("sku", 64), &ItemFields::sku},
    {whole("category_id", 1, 6), &ItemFields::category_id},
    {number("min_stock_alert").alias("min_stock_level"), &ItemFields::min_stock},
    {money("cost_price").alias("cost_per_unit"), &ItemFields::cost},
    {number("opening_stock"), &ItemFields::opening_stock},
};

// The ingredient's fields of `body` over `in` (defaults for a create, current values for an
// update); a minimum level is read in the unit the ingredient has after the change.
Status read_stock_item(const json& body, store::ItemInput& in) {
  // The stored minimum has to be turned into a number with the unit it was saved under, before the
  // body can change that unit.
  const StockUnit& was = domain::unit_or_kg(in.unit_id);
  ItemFields f{in.name,    in.sku,        in.category_id,
               in.unit_id, in.cost_paise, domain::from_milli(in.min_milli, was),
               0};
  ZM_CHECK(read_fields(body, kStockItemFields, f));
  ZM_TRY(unit, read_unit(body, {}));
  // A body without a unit keeps the one in `in`: the default on a create, the current one on an
  // update.
  in.unit_id = unit ? *unit : in.unit_id;
  const StockUnit& u = domain::unit_or_kg(in.unit_id);
  in.name = f.name;
  in.sku = f.sku;
  in.category_id = f.category_id;
  in.cost_paise = f.cost;
  // The minimum is converted only when the body gives one. Otherwise f.min_stock is still a number
  // in the old unit: changing an ingredient from kg to g with a minimum of 2 kg would turn it into
  // 2 g. Leaving min_milli alone keeps the same amount, now shown as 2000 g.
  if (given(body, "min_stock_alert") || given(body, "min_stock_level")) {
    ZM_TRY(min, domain::to_milli(f.min_stock, u));
    in.min_milli = min;
  }
  // Set on every call, to nothing when the body has no opening stock. The update route relies on
  // this when it takes a positive value as a sign that the client sent one.
  ZM_TRY(opening, domain::to_milli(f.opening_stock, u));
  in.opening_milli = opening;
  return ok_status();
}

// An empty `kind` means the client did not name one, and read_adjustment then works it out from
// the reference type and the reason. The movement counts as "in" unless the body says otherwise.
struct AdjustmentFields {
  std::int64_t item_id = 0;
  std::optional<std::int64_t> store_id;
  std::string movement_type = "in", kind, reference_type, reason;
  double quantity = 0;
  std::optional<std::int64_t> unit_cost;
};

const Field<AdjustmentFields> kAdjustmentFields[] = {
    {id("inventory_item_id").required(), &AdjustmentFields::item_id},
    {id("store_id"), &AdjustmentFields::store_id},
    {choice("movement_type", {"in", "out"}), &AdjustmentFields::movement_type},
    {choice("kind", {"adjustment", "wastage", "expiry", "opening", "stock_take"}),
     &AdjustmentFields::kind},
    {text("reference_type", 32), &AdjustmentFields::reference_type},
    {number("quantity").required(), &AdjustmentFields::quantity},
    {money("unit_cost").alias("cost_price"), &AdjustmentFields::unit_cost},
    {text("reason", 500), &AdjustmentFields::reason},
};

// A count entered as a manual adjustment whose reason reads "stock take" ("Stock take 12 Aug").
bool is_stock_take(const std::string& reason) {
  // Case and surrounding blanks are removed first, so " Stocktake Monday" is recognised as well.
  std::string r = domain::lower(domain::trim(reason));
  for (const char* name : {"stock take", "stock-take", "stocktake"}) {
    // Searching backwards from position 0 tests the beginning only: "stock take 12 aug" matches,
    // "correction after stock take" does not.
    if (r.rfind(name, 0) == 0) return true;
  }
  return false;
}

// Turns a manual adjustment into a movement input. The quantity stays positive and the direction
// travels separately; the kind is settled before the direction rules are applied, so they hold for
// derived kinds too.
Result<store::MovementInput> read_adjustment(const json& body) {
  AdjustmentFields f;
  ZM_CHECK(read_fields(body, kAdjustmentFields, f));
  ZM_CHECK(positive(f.quantity, {}));
  ZM_TRY(unit, read_unit(body, {}));
  // The upper-case form serves the comparisons below and is also what is passed on to the store,
  // so "wastage" and "Wastage" are recorded alike.
  std::string ref = domain::upper(f.reference_type);
  // An explicit kind wins over everything. Otherwise a known reference type decides, and only then
  // the reason: a "WASTAGE" reference with the reason "Stock take" is wastage, while the same
  // reason with no reference is a stock take. Whatever remains is a plain adjustment. The result
  // matters to the variance report, which depends on stock takes.
  if (f.kind.empty()) {
    f.kind = ref == "WASTAGE"                                 ? "wastage"
             : ref == "EXPIRY"                                ? "expiry"
             : ref == "OPENING"                               ? "opening"
             : ref == "STOCK_TAKE" || is_stock_take(f.reason) ? "stock_take"
                                                              : "adjustment";
  }
  // Because movement_type starts as "in", a wastage or expiry sent without it is refused here; the
  // client has to say "out" and is not corrected silently.
  if ((f.kind == "wastage" || f.kind == "expiry") && f.movement_type != "out") {
    return field_error({}, "movement_type", "must be out for " + f.kind);
  }
  if (f.kind == "opening" && f.movement_type != "in") {
    return field_error({}, "movement_type", "must be in for opening stock");
  }
  store::MovementInput in;
  in.item_id = f.item_id;
  in.store_id = f.store_id;
  in.kind = f.kind;
  in.reference_type = ref;
  in.direction = f.movement_type == "out" ? -1 : 1;
  in.quantity = f.quantity;
  in.unit_id = unit;
  in.unit_cost = f.unit_cost;
  // The default text is filled in last, after is_stock_take has looked at what the client really
  // wrote.
  in.reason = f.reason.empty() ? "Manual Stock Adjustment" : f.reason;
  return in;
}

const Field<store::TransferInput> kTransferFields[] = {
    {id("from_store_id").required(), &store::TransferInput::from_store_id},
    {id("to_store_id").required(), &store::TransferInput::to_store_id},
    {text("reason", 500), &store::TransferInput::reason},
};
// The lines' units are missing from this table on purpose: read_lines fetches them through the
// unit_id member that read_transfer names.
const Field<store::TransferLineInput> kTransferLineFields[] = {
    {id("inventory_item_id").required(), &store::TransferLineInput::item_id},
    {number("quantity").required(), &store::TransferLineInput::quantity},
};

Result<store::TransferInput> read_transfer(const json& body) {
  store::TransferInput in;
  ZM_CHECK(read_fields(body, kTransferFields, in));
  // Both ids are required by the table, so this compares two values the client sent and not two
  // defaults.
  if (in.from_store_id == in.to_store_id) {
    return field_error({}, "to_store_id", "must be another store than from_store_id");
  }
  ZM_CHECK(read_lines(body, kTransferLineFields, in.lines, &store::TransferLineInput::unit_id));
  return in;
}

const Field<store::SupplierInput> kSupplierFields[] = {
    {text("name", 200).required(), &store::SupplierInput::name},
    {text("contact_person", 200), &store::SupplierInput::contact_person},
    {text("email", 254), &store::SupplierInput::email},
    {text("phone", 32), &store::SupplierInput::phone},
    {text("gstin", 15), &store::SupplierInput::gstin},
};

// Only the name is needed. The e-mail address and GSTIN may be left empty, and their form is
// checked only when something was entered.
Result<store::SupplierInput> read_supplier(const json& body) {
  store::SupplierInput in;
  ZM_CHECK(read_fields(body, kSupplierFields, in));
  if (!in.email.empty() && !domain::is_valid_email(in.email)) {
    return field_error({}, "email", "is not an e-mail address");
  }
  // Raised to upper case before the check, so a number typed in small letters is accepted and kept
  // in one form.
  in.gstin = domain::upper(in.gstin);
  if (!in.gstin.empty() && !domain::is_valid_gstin(in.gstin)) {
    return field_error({}, "gstin", "is not a GSTIN");
  }
  return in;
}

// A body can create an order only as a draft or as already sent; it cannot claim that goods have
// arrived, which is the business of the receive route.
const Field<store::PurchaseOrderInput> kPurchaseOrderFields[] = {
    {id("supplier_id").required(), &store::PurchaseOrderInput::supplier_id},
    {choice("status", {"draft", "sent"}), &store::PurchaseOrderInput::status},
};
const Field<store::PurchaseLineInput> kPurchaseLineFields[] = {
    {id("inventory_item_id").required(), &store::PurchaseLineInput::item_id},
    {number("quantity").required(), &store::PurchaseLineInput::quantity},
    {money("unit_price").required().alias("cost_price"), &store::PurchaseLineInput::unit_price},
};

Result<store::PurchaseOrderInput> read_purchase_order(const json& body) {
  store::PurchaseOrderInput in;
  ZM_CHECK(read_fields(body, kPurchaseOrderFields, in));
  // No unit member is passed, so a line's quantity goes to the store as a bare number with no unit
  // beside it.
  ZM_CHECK(read_lines(body, kPurchaseLineFields, in.lines));
  return in;
}

struct ReceiptFields {
  std::optional<std::int64_t> store_id;
  bool allow_over_receipt = false;
};
const Field<ReceiptFields> kReceiptFields[] = {
    {id("store_id"), &ReceiptFields::store_id},
    {flag("allow_over_receipt"), &ReceiptFields::allow_over_receipt},
};
// The price is optional here, unlike in an order line, so a receipt can state a quantity without
// repeating what was agreed.
const Field<store::ReceiptLineInput> kReceiptLineFields[] = {
    {id("inventory_item_id").required(), &store::ReceiptLineInput::item_id},
    {number("quantity").required(), &store::ReceiptLineInput::quantity},
    {money("unit_cost").alias("unit_price"), &store::ReceiptLineInput::unit_cost},
};

// Without "items", everything still due arrives at the ordered prices.
Result<store::ReceiptInput> read_receipt(const json& body) {
  ReceiptFields f;
  ZM_CHECK(read_fields(body, kReceiptFields, f));
  store::ReceiptInput in;
  in.store_id = f.store_id;
  in.allow_over_receipt = f.allow_over_receipt;
  // A missing list and an empty one differ: the first returns with no lines, which stands for
  // everything still due, while an empty list goes on to read_lines and is refused, so it cannot
  // receive a whole order by accident.
  if (!given(body, "items")) return in;
  ZM_CHECK(read_lines(body, kReceiptLineFields, in.lines));
  return in;
}

// None of the ids is marked required, because which ones are needed depends on whether the recipe
// is for a dish or an add-on; read_recipe decides that after reading.
const Field<store::RecipeInput> kRecipeFields[] = {
    {id("menu_item_id").alias("item_id"), &store::RecipeInput::menu_item_id},
    {id("variant_id"), &store::RecipeInput::variant_id},
    {id("addon_group_id"), &store::RecipeInput::addon_group_id},
    {id("addon_option_id"), &store::RecipeInput::addon_option_id},
    {text("name", 200), &store::RecipeInput::name},
    {number("yield_quantity"), &store::RecipeInput::yield_quantity},
};
const Field<store::RecipeLineInput> kRecipeLineFields[] = {
    {id("inventory_item_id").required(), &store::RecipeLineInput::item_id},
    {number("quantity").required().alias("quantity_required"), &store::RecipeLineInput::quantity},
};

// The recipe's fields of `body` over `in`; a list of ingredients replaces the recipe's.
Status read_recipe(const json& body, store::RecipeInput& in, bool create) {
  ZM_CHECK(read_fields(body, kRecipeFields, in));
  // A recipe is for a dish or for an add-on option; naming one replaces the other.
  bool dish = given(body, "menu_item_id") || given(body, "item_id");
  // Tests what the body names, not what `in` holds: on an update `in` may already carry the other
  // kind of target, and that is a change to make, not a conflict.
  bool addon = given(body, "addon_group_id") || given(body, "addon_option_id");
  if (dish && addon) {
    return field_error({}, "addon_group_id", "cannot be given with menu_item_id");
  }
  // An option is accepted only together with its group, so an update that moves a recipe to
  // another option must send both ids even when the group stays the same.
  if (addon) {
    if (!given(body, "addon_group_id")) return field_error({}, "addon_group_id", "is required");
    if (!given(body, "addon_option_id")) return field_error({}, "addon_option_id", "is required");
    // 0 stands for "no dish". The variant goes with it, since it belonged to the dish being
    // replaced.
    in.menu_item_id = 0;
    in.variant_id.reset();
  } else if (dish) {
    // Without this, an add-on recipe moved to a dish would keep its old option and point at two
    // targets.
    in.addon_group_id.reset();
    in.addon_option_id.reset();
  }
  // Catches a create that names no target. An update that names none passes on the target it
  // already has.
  if (in.menu_item_id == 0 && !in.addon_group_id) {
    return field_error({}, "menu_item_id", "is required");
  }
  if (in.yield_quantity <= 0) return field_error({}, "yield_quantity", "must be more than 0");
  // An update that leaves out the ingredients keeps the existing lines. A create carries on to
  // read_lines, which refuses a missing list.
  if (!create && !given(body, "ingredients")) return ok_status();
  // read_lines appends, so without clearing, an update would add the new ingredients to the old
  // ones.
  in.lines.clear();
  return read_lines(body, kRecipeLineFields, in.lines, &store::RecipeLineInput::unit_id,
                    "ingredients");
}

const Field<store::InventorySettings> kStockSettingsFields[] = {
    {choice("deduct_stock_at", {"kot", "settlement"}), &store::InventorySettings::deduct_stock_at},
    {flag("negative_stock_red"), &store::InventorySettings::negative_stock_red},
};

constexpr std::int64_t kMaxCoverageDays = 90;
constexpr std::int64_t kMaxPeriodDays = 366;

// "from" and "to" business days, both included; either may be left to the store's defaults.
Result<store::Period> read_period(const std::string& query) {
  // Index 0 is "from" and index 1 is "to" in the loop below. The texts are passed on as given;
  // parsing serves to refuse bad dates and to compare the two ends.
  store::Period p{query_value(query, "from"), query_value(query, "to")};
  std::optional<std::int64_t> days[2];
  for (int i = 0; i < 2; ++i) {
    const std::string& text = i ? p.to : p.from;
    // An end left out stays empty for the store to fill. With only one end given, neither the
    // order nor the length of the period is checked here.
    if (text.empty()) continue;
    days[i] = domain::parse_date(text);
    if (!days[i]) return field_error({}, i ? "to" : "from", "must be a date YYYY-MM-DD");
  }
  if (days[0] && days[1]) {
    if (*days[0] > *days[1]) return field_error({}, "from", "must not be after to");
    // Both ends count, so a difference of 365 is a period of 366 days and still passes: 2024-01-01
    // to 2024-12-31 is accepted, and one day more is refused.
    if (*days[1] - *days[0] >= kMaxPeriodDays) {
      return field_error({}, "from",
                         "must be at most " + std::to_string(kMaxPeriodDays) + " days before to");
    }
  }
  return p;
}

struct StoreFields {
  std::string name, kind = "kitchen";
};
const Field<StoreFields> kStoreFields[] = {
    {text("name", 100).required(), &StoreFields::name},
    {choice("kind", {"kitchen", "bar"}), &StoreFields::kind},
};

}  // namespace

// The handlers capture references to the stores and the clock, so these must outlive the router.
static void add_recipe_routes(http::Router& r, Services s) {
  store::RecipeStore& recipes = s.stores.recipes;
  r.add("GET", "/v2/recipes", [&recipes](http::Context& ctx) {
    return list_reply(recipes.recipes(ctx.tenant), recipe_json);
  });
  r.add("GET", "/v2/recipes/{id}", [&recipes](http::Context& ctx) {
    return one_reply(recipes.recipe(ctx.tenant, ctx.ids[0]), recipe_json);
  });
  r.add("POST", "/v2/recipes", [&recipes](http::Context& ctx) -> Result<http::Reply> {
    store::RecipeInput in;
    // The last argument marks a create, which makes the list of ingredients mandatory.
    ZM_CHECK(read_recipe(ctx.body, in, true));
    return reply(recipes.create_recipe(ctx.tenant, in, ctx.idempotency, recipe_json));
  });
  r.add("PUT", "/v2/recipes/{id}", [&recipes](http::Context& ctx) -> Result<http::Reply> {
    // Refused before update_recipe is called, so a body of the wrong shape does not start an
    // update.
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    // The callback lays the body over the recipe's input as the store hands it in, so fields the
    // client leaves out keep their values. An error from read_recipe goes back to the store as the
    // callback's status.
    return one_reply(recipes.update_recipe(
                         ctx.tenant, ctx.ids[0],
                         [&](store::RecipeInput& in) { return read_recipe(ctx.body, in, false); }),
                     recipe_json);
  });
  r.add("DELETE", "/v2/recipes/{id}", [&recipes](http::Context& ctx) {
    return reply_deleted(recipes.delete_recipe(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  InventoryStore& inv = s.stores.inventory;
  const domain::Clock& clock = s.clock;
  r.add("GET", "/v2/recipes/unmapped", [&inv, &clock](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(days, query_id(ctx.request.query, "days"));
    // A week is the default; more than kMaxCoverageDays is an error and is not cut down to the
    // maximum.
    std::int64_t n = days.value_or(7);
    if (n > kMaxCoverageDays) {
      return field_error({}, "days", "must be at most " + std::to_string(kMaxCoverageDays));
    }
    // The window slides back from the present moment in steps of 24 hours (86,400,000 ms), so 7
    // days asked for at 15:00 UTC start at 15:00 UTC a week before, not at the start of a business
    // day as in the variance report.
    std::string since = domain::iso_time(clock.now_ms() - n * 86'400'000);
    return list_reply(inv.unmapped_sales(ctx.tenant, since), unmapped_json);
  });
}

// Registers everything under inventory and suppliers, and the recipe routes through the helper
// above. As there, the handlers hold a reference to the inventory store, which has to outlive the
// router.
void add_inventory_routes(http::Router& r, Services s) {
  add_recipe_routes(r, s);
  InventoryStore& inv = s.stores.inventory;
  r.add("GET", "/v2/inventory/stores",
        [&inv](http::Context& ctx) { return list_reply(inv.stores(ctx.tenant), store_json); });
  r.add("POST", "/v2/inventory/stores", [&inv](http::Context& ctx) -> Result<http::Reply> {
    StoreFields f;
    ZM_CHECK(read_fields(ctx.body, kStoreFields, f));
    // The 0 fills the id's place, as the new store has none yet. The location comes from the
    // tenant, so a body cannot choose another one.
    return reply(inv.create_store(ctx.tenant, {0, ctx.tenant.location_id, f.name, f.kind},
                                  ctx.idempotency, store_json));
  });

  r.add("GET", "/v2/inventory/items",
        [&inv](http::Context& ctx) { return list_reply(inv.items(ctx.tenant), stock_item_json); });
  r.add("GET", "/v2/inventory/items/{id}", [&inv](http::Context& ctx) {
    return one_reply(inv.item(ctx.tenant, ctx.ids[0]), stock_item_json);
  });
  r.add("POST", "/v2/inventory/items", [&inv](http::Context& ctx) -> Result<http::Reply> {
    store::ItemInput in;
    ZM_CHECK(read_stock_item(ctx.body, in));
    // The field table is shared with updates and does not demand a name, so a create has to check
    // for it here; otherwise an ingredient could be added with the default, empty one.
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(
        inv.create_item(ctx.tenant, Actor{ctx.staff_id}, in, ctx.idempotency, stock_item_json));
  });
  r.add("PUT", "/v2/inventory/items/{id}", [&inv](http::Context& ctx) -> Result<http::Reply> {
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    return one_reply(inv.update_item(ctx.tenant, ctx.ids[0],
                                     [&](store::ItemInput& in) -> Status {
                                       ZM_CHECK(read_stock_item(ctx.body, in));
                                       // Opening stock is part of adding an ingredient. Since
                                       // read_stock_item resets this value from the body, a
                                       // positive amount can only have come from this request.
                                       if (in.opening_milli > 0) {
                                         return field_error({}, "opening_stock",
                                                            "is set only when the ingredient is "
                                                            "added; log an adjustment instead");
                                       }
                                       return ok_status();
                                     }),
                     stock_item_json);
  });
  r.add("DELETE", "/v2/inventory/items/{id}", [&inv](http::Context& ctx) {
    return reply_deleted(inv.delete_item(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });

  r.add("GET", "/v2/inventory/adjustments", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(before, query_id(ctx.request.query, "before_id"));
    ZM_TRY(limit, query_id(ctx.request.query, "limit"));
    // A limit above the maximum is answered with an error, so a client is not left believing that
    // a shortened list is complete.
    if (limit && *limit > static_cast<std::int64_t>(kMaxMovements)) {
      return field_error({}, "limit", "must be at most " + std::to_string(kMaxMovements));
    }
    return list_reply(
        inv.movements(ctx.tenant, limit ? static_cast<std::size_t>(*limit) : kMaxMovements, before),
        movement_json);
  });

  r.add("GET", "/v2/inventory/settings", [&inv](http::Context& ctx) {
    return one_reply(inv.settings(ctx.tenant), stock_settings_json);
  });
  r.add("PUT", "/v2/inventory/settings", [&inv](http::Context& ctx) {
    return one_reply(inv.update_settings(ctx.tenant,
                                         [&](store::InventorySettings& in) {
                                           // Reads over the settings handed in by the store, so a
                                           // body with just one of the two leaves the other as it
                                           // was.
                                           return read_fields(ctx.body, kStockSettingsFields, in);
                                         }),
                     stock_settings_json);
  });
  r.add("GET", "/v2/inventory/variance", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(period, read_period(ctx.request.query));
    ZM_TRY(report, inv.usage_variance(ctx.tenant, period));
    json items = json::array();
    std::int64_t total = 0;
    for (const auto& v : report.items) {
      // Follows the rule of variance_json: the sign is turned round and uncounted ingredients are
      // left out, so the total matches the values listed. Counted values of -22,500 and 5,000
      // paise give 22,500 - 5,000 = 17,500, shown as ₹175 of excess usage.
      if (v.stock_takes > 0) total -= v.counted_value;
      items.push_back(variance_json(v));
    }
    // The dates come from the report and not from the query, so a client that left out an end sees
    // which period was really used.
    return http::Reply{200,
                       {{"from", report.period.from},
                        {"to", report.period.to},
                        {"items", std::move(items)},
                        {"total_variance_value", rupees(total)}}};
  });
  r.add("POST", "/v2/inventory/adjustments", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_adjustment(ctx.body));
    return reply(
        inv.record_movement(ctx.tenant, Actor{ctx.staff_id}, in, ctx.idempotency, movement_json));
  });

  r.add("GET", "/v2/inventory/transfers", [&inv](http::Context& ctx) {
    return list_reply(inv.transfers(ctx.tenant), transfer_json);
  });
  r.add("POST", "/v2/inventory/transfers", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_transfer(ctx.body));
    return reply(
        inv.create_transfer(ctx.tenant, Actor{ctx.staff_id}, in, ctx.idempotency, transfer_json));
  });

  r.add("GET", "/v2/suppliers", [&inv](http::Context& ctx) {
    // with_business is needed because supplier_json takes two arguments while list_reply calls its
    // writer with the row alone.
    return list_reply(inv.suppliers(ctx.tenant), with_business(supplier_json, ctx));
  });
  r.add("POST", "/v2/suppliers", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_supplier(ctx.body));
    return reply(
        inv.create_supplier(ctx.tenant, in, ctx.idempotency, with_business(supplier_json, ctx)));
  });

  r.add("GET", "/v2/inventory/purchase-orders", [&inv](http::Context& ctx) {
    return list_reply(inv.purchase_orders(ctx.tenant), with_business(purchase_order_json, ctx));
  });
  r.add("GET", "/v2/inventory/purchase-orders/{id}", [&inv](http::Context& ctx) {
    return one_reply(inv.purchase_order(ctx.tenant, ctx.ids[0]),
                     with_business(purchase_order_json, ctx));
  });
  r.add("POST", "/v2/inventory/purchase-orders", [&inv](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(in, read_purchase_order(ctx.body));
    return reply(inv.create_purchase_order(ctx.tenant, in, ctx.idempotency,
                                           with_business(purchase_order_json, ctx)));
  });
  // The body is not read; the order's id in the path is all this action needs.
  r.add("POST", "/v2/inventory/purchase-orders/{id}/send", [&inv](http::Context& ctx) {
    return one_reply(inv.send_purchase_order(ctx.tenant, ctx.ids[0]),
                     with_business(purchase_order_json, ctx));
  });
  r.add("POST", "/v2/inventory/purchase-orders/{id}/receive",
        [&inv](http::Context& ctx) -> Result<http::Reply> {
          // The receipt is read in full before the store is called, so a mistake in any line means
          // that none of the delivery is passed on. The reply is the order itself, whose lines
          // show the received quantity beside the ordered one.
          ZM_TRY(in, read_receipt(ctx.body));
          return one_reply(
              inv.receive_purchase_order(ctx.tenant, Actor{ctx.staff_id}, ctx.ids[0], in),
              with_business(purchase_order_json, ctx));
        });
}

}  // namespace zelmora::api
