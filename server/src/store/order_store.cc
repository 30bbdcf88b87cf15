// Orders and kitchen tickets of an outlet.
#include "server/src/store/order_store.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "server/src/domain/business_day.h"
#include "server/src/domain/gst.h"
#include "server/src/domain/menu_rules.h"
#include "server/src/domain/money.h"
#include "server/src/domain/numbering.h"
#include "server/src/domain/order_amounts.h"
#include "server/src/domain/order_rules.h"
#include "server/src/domain/permissions.h"
#include "server/src/domain/price_override.h"
#include "server/src/store/audit.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/inventory_store.h"
#include "server/src/store/menu_audit.h"
#include "server/src/store/order_rows.h"
#include "server/src/store/price_history.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

using domain::from_paise;

// The stored form of a line's add-ons, prices in rupees as the order answers show them.
json addons_json(const std::vector<AddonInput>& addons) {
  // Starting from an explicit array makes a line without add-ons store as [] when dumped; a
  // default json value would dump as null.
  json out = json::array();
  for (const auto& a : addons) {
    out.push_back({{"id", a.id}, {"name", a.name}, {"price", from_paise(a.price)}});
  }
  return out;
}

// Variants are matched by id and copied out. The result is a json null when nothing matches, which
// price_lines turns into a 400. An entry without an id reads as id 0.
json find_variant(const json& variants, std::int64_t id) {
  for (const auto& v : variants) {
    if (v.value("id", std::int64_t{0}) == id) return v;
  }
  return nullptr;
}

// A line of an order as the kitchen and the bill name it, with its amount in paise.
struct PricedLine {
  // Points into the `lines` of the OrderInput that price_lines was given, so that input must
  // outlive every PricedLine made from it.
  const OrderLineInput* in;
  std::string name, variant_name;
  // The charged amount: the unit and add-on prices the order itself claims, times the quantity.
  // The catalogue prices below are kept beside it for check_prices to compare and don't enter the
  // bill.
  std::int64_t amount = 0;
  std::int64_t catalogue = 0;  // the catalogue's unit price at the outlet on the order's channel
  // Per add-on of the line, the price of the dish's add-on option of that name; none for a name
  // no option of the dish's groups has.
  std::vector<std::optional<std::int64_t>> addon_catalogue;
};

// The price of the option named `name` in the add-on groups `group_ids` of the business's
// `groups` (rows of id and options_json): one of that price when several options share the name,
// else the first's; none when no option has it.
std::optional<std::int64_t> addon_price(const Rows& groups, const json& group_ids,
                                        const std::string& name, std::int64_t claimed) {
  // Say the linked groups hold "Cheese" at ₹20 and at ₹30. A claim of 3000 paise returns 3000, so
  // it counts as a menu price; a claim of 2500 matches neither and returns 2000, the first one
  // met, as the price to compare with.
  std::optional<std::int64_t> first;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::int64_t id = groups.i(g, "id");
    // Only groups linked to the dish count, so an option of the same name in another group of the
    // business can't lend its price. Entries of the id list that aren't integers are passed over.
    bool linked = std::any_of(group_ids.begin(), group_ids.end(), [id](const json& v) {
      return v.is_number_integer() && v.get<std::int64_t>() == id;
    });
    if (!linked) continue;
    for (const auto& o : parse_or(groups.s(g, "options_json"), json::array())) {
      if (o.value("name", "") != name) continue;
      // Options hold rupees as decimals; converting to paise first makes the comparison with the
      // claim one of whole numbers.
      std::int64_t price = domain::to_paise(o.value("price", 0.0));
      if (price == claimed) return price;
      if (!first) first = price;
    }
  }
  return first;
}

// The UTC offset of the tenant's outlet in minutes.
Result<int> outlet_offset(Connection& c, const Tenant& t) {
  ZM_TRY(r, c.query("SELECT timezone FROM locations WHERE id = $1 AND business_id = $2",
                    {t.location_id, t.business_id}));
  std::string zone = r.empty() ? std::string(domain::kDefaultTimeZone) : r.s(0, "timezone");
  // A zone name that zone_offset_minutes doesn't know falls back to 330 minutes, which is 5 hours
  // 30 minutes, instead of failing the order.
  return domain::zone_offset_minutes(zone).value_or(330);
}

// The order's lines named from the business's menu and priced; a dish that is deleted or has
// no such variant is refused (400), one marked unavailable or outside its weekly schedule at
// `now_ms` is refused naming it (409).
Result<std::vector<PricedLine>> price_lines(Connection& c, const Tenant& t, const OrderInput& in,
                                            std::int64_t now_ms) {
  const std::vector<OrderLineInput>& lines = in.lines;
  std::vector<PricedLine> out;
  // Read at the first dish that has a schedule and reused for the later lines, so an order without
  // scheduled dishes costs no outlet query.
  std::optional<int> offset;
  std::optional<Rows> addon_groups;  // the business's, read once for the first line with add-ons
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    // The dish is found by id and must belong to the business. The unary plus leaves the value of
    // business_id unchanged but keeps a plain index on that column from being used, so the lookup
    // stays on the id. Deleted dishes drop out here and get the same 400 as unknown ones.
    ZM_TRY(mi, c.query("SELECT name, variants_json, is_available, price_paise, schedule_json, "
                       "addon_group_ids_json FROM menu_items WHERE id = $1 AND +business_id = $2 "
                       "AND deleted = 0",
                       {l.menu_item_id, t.business_id}));
    if (mi.empty()) {
      return Error::invalid("Menu item " + std::to_string(l.menu_item_id) + " does not exist");
    }
    if (mi.i(0, "is_available") == 0) {
      return Error::conflict(mi.s(0, "name") + " is not available right now");
    }
    // An empty schedule means no limit on the hours. Stored text that yields no weekly schedule
    // leaves `weekly` empty, and the dish is then sold at any time as well.
    if (std::string schedule = mi.s(0, "schedule_json"); !schedule.empty()) {
      auto weekly = domain::schedule_from_json(parse_or(schedule, nullptr));
      if (!offset) {
        ZM_TRY(o, outlet_offset(c, t));
        offset = o;
      }
      if (weekly && !domain::schedule_open_at(*weekly, now_ms, *offset)) {
        return Error::conflict(mi.s(0, "name") +
                               " is not available at this time of day (see its weekly schedule)");
      }
    }
    // The name comes from the menu and not from the request, so the bill, the kitchen ticket and
    // the audit all show the dish as the business named it.
    PricedLine line{&l, mi.s(0, "name"), "", 0, 0, {}};
    std::optional<std::int64_t> variant_price;
    if (l.variant_id) {
      json v = find_variant(parse_or(mi.s(0, "variants_json"), json::array()), *l.variant_id);
      if (v.is_null()) {
        return Error::invalid("Variant " + std::to_string(*l.variant_id) + " of menu item " +
                              std::to_string(l.menu_item_id) + " does not exist");
      }
      line.variant_name = v.value("name", "");
      // "Dosa" with the variant "Large" becomes "Dosa (Large)". The order row and the ticket store
      // this full name and, separately, the bare variant name.
      line.name += " (" + line.variant_name + ")";
      variant_price = domain::to_paise(v.value("price", 0.0));
    }
    // Prices set for this outlet and this order type. The rows of all the dish's variants are
    // read, and catalogue_price picks among them, with variant 0 standing for a line without a
    // variant.
    ZM_TRY(pr, c.query("SELECT variant_id, price_paise FROM menu_prices WHERE business_id = $1 "
                       "AND item_id = $2 AND location_id = $3 AND channel = $4",
                       {t.business_id, l.menu_item_id, t.location_id, in.order_type}));
    std::vector<domain::ChannelPrice> rows;
    for (std::size_t k = 0; k < pr.size(); ++k) {
      rows.push_back({pr.i(k, "variant_id"), t.location_id, in.order_type, pr.i(k, "price_paise")});
    }
    line.catalogue =
        domain::catalogue_price(mi.i(0, "price_paise"), variant_price, l.variant_id.value_or(0),
                                rows, t.location_id, in.order_type);
    // Loaded before the add-on loop below, which dereferences it. That loop has no turns for a
    // line without add-ons, so the optional is never read while empty.
    if (!l.addons.empty() && !addon_groups) {
      ZM_TRY(g, c.query("SELECT id, options_json FROM addon_groups WHERE business_id = $1",
                        {t.business_id}));
      addon_groups = std::move(g);
    }
    json group_ids = parse_or(mi.s(0, "addon_group_ids_json"), json::array());
    std::vector<std::int64_t> addon_prices;
    for (const auto& a : l.addons) {
      addon_prices.push_back(a.price);
      // Pushed for each add-on, even when no price was found, so that addon_catalogue[j] always
      // belongs to addons[j]; check_prices relies on the equal indexes.
      line.addon_catalogue.push_back(addon_price(*addon_groups, group_ids, a.name, a.price));
    }
    // The last argument names the line for an error text, counted from zero: the third line of the
    // order is "items[2]".
    ZM_TRY(amount, domain::line_amount(l.unit_price, addon_prices, l.quantity,
                                       "items[" + std::to_string(i) + "]"));
    line.amount = amount;
    out.push_back(std::move(line));
  }
  return out;
}

// A line charged otherwise than the catalogue: the verdict on it, and the first price that
// differs, as its audit names it.
struct ChargedLine {
  // Points into the vector that check_prices was given. create_order keeps that vector unchanged
  // until audit_prices has used the pointer; growing or moving it in between would leave the
  // pointer dangling.
  const PricedLine* line;
  domain::PriceVerdict verdict;
  std::string what;  // the dish, or "the add-on X of" the dish
  std::int64_t claimed = 0, catalogue = 0;
};

// Carries the verdicts from check_prices, which runs before the order is inserted, to
// audit_prices, which needs the order's id and so runs after it.
struct PriceCheck {
  std::vector<ChargedLine> charged;  // the lines charged otherwise than the catalogue
  std::optional<Approver> approver;  // who approved them, when an approval was spent
};

// Judges every price of the order's lines by domain::judge_price for the member `by`: 403 on the
// first the member may not charge; the approval of the input is spent when a line needs it.
Result<PriceCheck> check_prices(Connection& c, const Tenant& t, const OrderInput& in,
                                const std::vector<PricedLine>& lines, const ActingStaff& by,
                                std::int64_t now_ms) {
  using domain::PriceVerdict;
  // Either the member's own role or an approval sent with the order can cover a changed price. At
  // this point `approved` only says that a token was sent; whether it still holds is settled by
  // use_approval at the end.
  const bool may = domain::role_allows(by.role, "price.override");
  const bool approved = !in.price_approval_token_hash.empty();
  const std::string since = domain::iso_time(now_ms - domain::kStalePriceWindowMs);
  PriceCheck out;
  bool needs_approval = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PricedLine& line = lines[i];
    const OrderLineInput& l = *line.in;
    std::string at = "items[" + std::to_string(i) + "]";
    domain::ChargedPrice unit{l.unit_price, line.catalogue, {}};
    // The prices the menu recently replaced matter only when the unit price differs and neither
    // the role nor an approval covers it, so the query is skipped in the other cases.
    if (unit.claimed != unit.catalogue && !may && !approved) {
      ZM_TRY(recent, replaced_prices_since(c, t, l.menu_item_id, l.variant_id.value_or(0),
                                           in.order_type, since));
      unit.recent = std::move(recent);
    }
    std::vector<std::tuple<std::string, std::string, domain::ChargedPrice>> prices = {
        {at + ".unit_price", line.name, unit}};
    for (std::size_t j = 0; j < l.addons.size(); ++j) {
      // An add-on whose name matches no option of the dish has no menu price to compare with, so
      // it isn't judged.
      if (!line.addon_catalogue[j]) continue;
      prices.push_back({at + ".addons[" + std::to_string(j) + "].price",
                        "the add-on " + l.addons[j].name + " of " + line.name,
                        {l.addons[j].price, *line.addon_catalogue[j], {}}});
    }
    std::optional<ChargedLine> charged;
    // The loop goes on after the first difference, because a later price of the same line may
    // still be refused and that has to stop the whole order. Only the first difference is kept for
    // the audit.
    for (const auto& [field, what, price] : prices) {
      PriceVerdict v = domain::judge_price(price, may, approved);
      if (v == PriceVerdict::kRefused) {
        return Error::forbidden(domain::price_refusal_text(field, price.claimed, price.catalogue));
      }
      if (v != PriceVerdict::kMenuPrice && !charged) {
        charged = ChargedLine{&line, v, what, price.claimed, price.catalogue};
      }
    }
    if (!charged) continue;
    needs_approval = needs_approval || charged->verdict == PriceVerdict::kApprovedOverride;
    out.charged.push_back(std::move(*charged));
  }
  // The approval is spent once, after every line has passed, so one approval covers all changed
  // lines of the order and a refusal above doesn't use it up. A member whose role covers the
  // change leaves the token unspent.
  if (needs_approval) {
    ZM_TRY(approval, use_approval(c, t, in.price_approval_token_hash, "price.override", now_ms));
    if (!approval) return Error::forbidden("That approval has expired or was already used");
    out.approver = *approval;
  }
  return out;
}

// Writes each line charged otherwise than the catalogue to the manager trail: an override under
// whoever allowed it (and the menu's audit), a stale menu price under the member who took it.
Status audit_prices(Connection& c, const domain::Clock& clock, const Tenant& t,
                    const OrderInput& in, const PriceCheck& check, const ActingStaff& by,
                    std::int64_t id, const std::string& now) {
  using domain::PriceVerdict;
  using domain::rupees_text;
  // order_number works from the id alone, so this is the same text that create_order stored on the
  // order.
  const std::string number = domain::order_number(id);
  for (const auto& ch : check.charged) {
    const std::string charged = ch.what + " charged " + rupees_text(ch.claimed) + " instead of " +
                                rupees_text(ch.catalogue) + " on " + number;
    // A stale menu price gets this one entry under the member. It skips the menu audit below,
    // which records deliberate overrides.
    if (ch.verdict == PriceVerdict::kStaleMenuPrice) {
      ZM_CHECK(
          write_audit(c, t,
                      {"Stale Menu Price", by.staff_id, by.name, by.role,
                       charged + " (the till's menu had the price of the last day)", "order", id},
                      now));
      continue;
    }
    // An override by the member's own role is recorded under the member; an approved one is
    // recorded under the approver, with the member's name added to the text.
    ActingStaff who = by;
    std::string details = charged;
    if (ch.verdict == PriceVerdict::kApprovedOverride && check.approver) {
      who = {check.approver->id, check.approver->name, check.approver->role};
      details += ", approved for " + by.name;
    }
    ZM_CHECK(write_audit(
        c, t, {"Manual Price Override", who.staff_id, who.name, who.role, details, "order", id},
        now));
    const OrderLineInput& l = *ch.line->in;
    // The second record goes to the menu's own audit, with the catalogue price as the old value
    // and the charged price as the new one. Without a positive staff id it is filed under the user
    // id of the request.
    ZM_CHECK(
        write_audit(c, clock, t, who.staff_id > 0 ? who.staff_id : in.user_id,
                    {"price",
                     l.menu_item_id,
                     ch.line->name,
                     "override",
                     "Charged " + rupees_text(ch.claimed) + " instead of " +
                         rupees_text(ch.catalogue) + " (" + in.order_type + ") on order " + number,
                     {{"price", from_paise(ch.catalogue)}},
                     {{"price", from_paise(ch.claimed)}, {"order_id", id}}}));
  }
  // One entry per order for the use of the approval itself, however many lines it covered.
  if (check.approver) {
    ZM_CHECK(
        write_audit(c, t,
                    {"PIN Override", check.approver->id, check.approver->name, check.approver->role,
                     "Approved a price change on " + number + " for " + by.name, "order", id},
                    now));
  }
  return ok_status();
}

// The bill of priced lines with the body's discount and charge, once the amounts stand.
Result<domain::Bill> bill_of(const std::vector<PricedLine>& lines, const OrderInput& in) {
  std::int64_t line_sum = 0;
  for (const auto& l : lines) line_sum += l.amount;  // at most 500 lines of ₹10,00,000
  // The request's own subtotal is only checked here. The bill is computed from the sum of the
  // priced lines, so the stored amounts don't depend on what the client added up.
  ZM_CHECK(domain::check_order_amounts(line_sum, in.subtotal, in.discount, in.charge));
  domain::Bill bill = domain::compute_bill(line_sum, in.discount, in.charge);
  // An order that names an aggregator gets the same bill with the GST taken out by without_gst.
  return in.aggregator_name.empty() ? bill : domain::without_gst(bill);
}

// The customer fields an order stores: the body's, with blanks filled from the linked customer
// of the business. The customer's own record is never changed by an order.
struct OrderCustomer {
  // Empty for a guest who isn't linked to a customer record; the order then keeps just the name,
  // phone and email it was sent with.
  std::optional<std::int64_t> id;
  std::string name, phone, email;
};

Result<OrderCustomer> order_customer(Connection& c, const Tenant& t, const OrderInput& in) {
  // What the request says wins. With a phone sent and the email blank, the sent phone stays and
  // only the email is taken from the customer's record.
  OrderCustomer out{in.customer_id, in.customer_name, in.customer_phone, in.customer_email};
  if (in.customer_id) {
    ZM_TRY(r, c.query("SELECT name, phone, email FROM customers WHERE id = $1 AND business_id = $2",
                      {*in.customer_id, t.business_id}));
    // An id from another business finds no row either, and is refused instead of being stored on
    // the order.
    if (r.empty()) return Error::invalid("customer_id: no such customer of this business");
    if (out.name.empty()) out.name = r.s(0, "name");
    if (out.phone.empty()) out.phone = r.s(0, "phone");
    if (out.email.empty()) out.email = r.s(0, "email");
  }
  // Runs after the fill, so a linked customer whose own name is blank becomes a "Walk-in Guest"
  // too. Phone and email may stay blank.
  if (out.name.empty()) out.name = "Walk-in Guest";
  return out;
}

// The business day of the taken time `taken_ms` at the tenant's outlet.
Result<std::string> outlet_business_date(Connection& c, const Tenant& t, std::int64_t taken_ms) {
  // Works from the time the order was taken and not the time it arrived, so an order sent in late
  // still counts towards the day it was taken on.
  ZM_TRY(r, c.query("SELECT timezone, day_cutoff_hour FROM locations WHERE id = $1 AND "
                    "business_id = $2",
                    {t.location_id, t.business_id}));
  std::string zone = r.empty() ? std::string(domain::kDefaultTimeZone) : r.s(0, "timezone");
  int cutoff =
      r.empty() ? domain::kDefaultDayCutoffHour : static_cast<int>(r.i(0, "day_cutoff_hour"));
  // The fallback is evaluated and dereferenced on every call, even when the outlet's zone is
  // known, so zone_offset_minutes must always know kDefaultTimeZone.
  int offset = domain::zone_offset_minutes(zone).value_or(
      *domain::zone_offset_minutes(domain::kDefaultTimeZone));
  return domain::business_date(taken_ms, offset, cutoff);
}

// The outlet's next kitchen ticket number, "KOT-0042".
Result<std::string> next_ticket_number(Connection& c, const Tenant& t) {
  // Makes sure the outlet has a counter row; an existing one is left as it is. A new outlet starts
  // at 0, so the update below gives its first ticket the number 1.
  ZM_CHECK(c.query(
      "INSERT INTO kot_counters (location_id, last_value) VALUES ($1, 0) ON CONFLICT DO NOTHING",
      {t.location_id}));
  // Raising and reading the counter in one statement means two orders can't both read the same
  // last value. Without the row made above, nothing would be returned and seq.i(0, …) would have
  // no row to read.
  ZM_TRY(seq, c.query("UPDATE kot_counters SET last_value = last_value + 1 WHERE location_id = $1 "
                      "RETURNING last_value",
                      {t.location_id}));
  return domain::ticket_number(seq.i(0, "last_value"));
}

// Two decimals and no digit grouping: 123450 paise gives ₹1234.50. The rupee sign takes three
// bytes in UTF-8, and 48 bytes hold any 64-bit amount.
std::string rupees(std::int64_t paise) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\u20b9%.2f", from_paise(paise));
  return buf;
}

// Refuses a cancel the member's role may not do; whether it voids a sent KOT (and its number).
Result<std::optional<std::string>> check_cancel(Connection& c, const Tenant& t, std::int64_t id,
                                                const OrderState& o, const ActingStaff& by) {
  using R = std::optional<std::string>;
  // Any payment status other than "unpaid" asks for this permission. The rule on sent KOTs below
  // is checked on top of it, so a paid order with a KOT needs both.
  if (o.payment_status != "unpaid" && !domain::role_allows(by.role, "order.cancel_paid")) {
    return Error::forbidden(domain::refusal_text("order.cancel_paid"));
  }
  ZM_TRY(r, c.query("SELECT order_number, kot_number FROM orders WHERE id = $1 AND "
                    "+business_id = $2",
                    {id, t.business_id}));
  // No KOT number means the kitchen was sent nothing, so the inner optional stays empty and the
  // caller writes no void entry. create_order gives its orders a KOT number, so cancelling one of
  // those always needs the permission below.
  if (r.empty() || r.is_null(0, "kot_number")) return R{};
  if (!domain::role_allows(by.role, "order.void_kot")) {
    return Error::forbidden(domain::refusal_text("order.void_kot"));
  }
  return R{r.s(0, "order_number")};
}

// With a reason the text ends in ": " and the reason; set_order_status passes none, and the text
// then stops after "was sent".
Status audit_void(Connection& c, const Tenant& t, std::int64_t id, const std::string& number,
                  const std::string& reason, const ActingStaff& by, const std::string& now) {
  return write_audit(
      c, t,
      {"Order Void", by.staff_id, by.name, by.role,
       "Cancelled " + number + " after its KOT was sent" + (reason.empty() ? "" : ": " + reason),
       "order", id},
      now);
}

}  // namespace

// Snapshots of recent_orders per outlet and window, each with the stamp it was read under. The
// database stays the only state: a snapshot is reused only when a fresh stamp shows that no order
// of its window was added, changed or aged out since.
struct OrderStore::OrderListCache {
  struct Entry {
    // No real count is negative, so an entry that was never filled can't match a stamp.
    std::int64_t count = -1, version_sum = -1;
    std::string oldest;  // created_at of the oldest order listed; "" when none
    // Callers share this list without copying it, and it is const because several may read it at
    // once. When an entry is replaced, the old list lives on until its last reader lets go.
    std::shared_ptr<const OrderList> list;
  };
  // Guards `entries`. recent_orders holds it for a lookup or a store, and not while a query runs.
  std::mutex mu;
  // Keyed by business, outlet and number of days, so each window has its own snapshot.
  std::map<std::tuple<std::int64_t, std::int64_t, int>, Entry> entries;
};

OrderStore::OrderStore(Database& db, const domain::Clock& clock)
    : db_(db), clock_(clock), list_cache_(std::make_unique<OrderListCache>()) {}
// Defined here because the list cache is complete only in this file, and the unique_ptr needs the
// full type to destroy it.
OrderStore::~OrderStore() = default;

// Reads a cheap stamp of the window first and answers from the cache when it matches. Otherwise it
// opens a read transaction, takes the stamp again, loads the orders with their lines and keeps
// them under that second stamp.
Result<std::shared_ptr<const OrderList>> OrderStore::recent_orders(const Tenant& t, int days) {
  // Widening `days` first matters: 25 days are 2,160,000,000 ms, more than a 32-bit int holds. The
  // cutoff moves forward with every call, so a cached list can go out of date without any write.
  std::string cutoff = domain::iso_time(clock_.now_ms() - std::int64_t{days} * 86400000);
  auto key = std::make_tuple(t.business_id, t.location_id, days);
  using List = std::shared_ptr<const OrderList>;
  struct Stamp {
    std::int64_t count, version_sum;
  };
  auto read_stamp = [&](Connection& c) -> Result<Stamp> {
    // A new order raises the count and a changed one raises the sum of versions. This holds only
    // as long as every update of an order that the list should show also raises its version.
    ZM_TRY(stamp, c.query("SELECT COUNT(*) AS n, COALESCE(SUM(version), 0) AS v FROM orders "
                          "WHERE business_id = $1 AND location_id = $2 AND created_at >= $3",
                          {t.business_id, t.location_id, cutoff}));
    return Stamp{stamp.i(0, "n"), stamp.i(0, "v")};
  };
  // The cached snapshot, if the stamp shows it still lists the very same rows.
  auto cached = [&](const Stamp& s) -> List {
    std::lock_guard lock(list_cache_->mu);
    auto it = list_cache_->entries.find(key);
    // Orders never leave the table and versions only grow, so while every cached order is
    // still inside the window, an equal count and sum mean the very same rows.
    if (it != list_cache_->entries.end() && it->second.count == s.count &&
        it->second.version_sum == s.version_sum &&
        (it->second.oldest.empty() || it->second.oldest >= cutoff)) {
      return it->second.list;
    }
    return nullptr;
  };
  // The stamp alone needs no snapshot: one statement, outside a transaction.
  ZM_TRY(first, unwrapped<Stamp>(db_, read_stamp));
  if (List hit = cached(first)) return hit;
  return in_tx<List>(db_, false, [&](Connection& c) -> Result<List> {
    // One snapshot for the stamp and the lists.
    ZM_TRY(stamp, read_stamp(c));
    // Another request may have filled the cache since the first look, so the lists are loaded only
    // if this second look misses as well.
    if (List hit = cached(stamp)) return hit;
    ZM_TRY(rows, c.query(std::string(kOrderSelect) +
                             "WHERE o.business_id = $1 AND o.location_id = $2 AND "
                             "o.created_at >= $3 ORDER BY o.created_at DESC, o.id DESC",
                         {t.business_id, t.location_id, cutoff}));
    // Uses the same window as the orders above, so that the lines read are those of the listed
    // orders, in the order they were added.
    ZM_TRY(items, c.query("SELECT i.* FROM order_items i JOIN orders o ON o.id = i.order_id "
                          "WHERE o.business_id = $1 AND o.location_id = $2 AND "
                          "o.created_at >= $3 ORDER BY i.id",
                          {t.business_id, t.location_id, cutoff}));
    auto list = std::make_shared<OrderList>();
    list->orders = order_rows(rows, items);
    // The orders are sorted newest first, so the last one is the oldest.
    std::string oldest = list->orders.empty() ? "" : list->orders.back().created_at;
    // A list whose length differs from the stamped count is still returned but not kept, since the
    // stamp wouldn't describe it.
    if (static_cast<std::int64_t>(list->orders.size()) == stamp.count) {
      std::lock_guard lock(list_cache_->mu);
      list_cache_->entries[key] = {stamp.count, stamp.version_sum, oldest, list};
    }
    return List(std::move(list));
  });
}

Result<OrderDetail> OrderStore::order_detail(const Tenant& t, std::int64_t id) {
  // Reads everything in one transaction, so the order, its invoices, payments and tickets belong
  // together. Invoices and payments come newest first, tickets oldest first.
  return in_tx<OrderDetail>(db_, false, [&](Connection& c) -> Result<OrderDetail> {
    ZM_TRY(order, load_order(c, t, id, false));
    ZM_TRY(inv, c.query("SELECT * FROM invoices WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id DESC",
                        {id, t.business_id}));
    ZM_TRY(pay, c.query("SELECT * FROM payments WHERE order_id = $1 AND business_id = $2 "
                        "ORDER BY id DESC",
                        {id, t.business_id}));
    ZM_TRY(tickets, select_tickets(c, "k.order_id = $1 AND +k.business_id = $2 ORDER BY k.id",
                                   {id, t.business_id}));
    OrderDetail out{std::move(order), {}, {}, std::move(tickets)};
    for (std::size_t i = 0; i < inv.size(); ++i) out.invoices.push_back(order_invoice_row(inv, i));
    for (std::size_t i = 0; i < pay.size(); ++i) out.payments.push_back(payment_row(pay, i));
    return out;
  });
}

// Uses the same price_lines and bill_of as create_order, so a quote and an order with the same
// input agree while the menu stays the same. It doesn't judge changed prices or discounts, spends
// no approval and writes nothing.
Result<domain::Bill> OrderStore::quote_order(const Tenant& t, const OrderInput& in) {
  return in_tx<domain::Bill>(db_, false, [&](Connection& c) -> Result<domain::Bill> {
    ZM_TRY(lines, price_lines(c, t, in, clock_.now_ms()));
    return bill_of(lines, in);
  });
}

// Makes all its checks before the first insert: table, customer, lines, bill, discount, prices and
// taken time. Then it writes the order, its audit entries, its lines, the stock effect, the
// kitchen ticket and the table. The work runs inside `idempotent`, and the answer is built from
// the order as stored.
Result<Created> OrderStore::create_order(const Tenant& t, const OrderInput& in,
                                         const std::optional<Idempotency>& idem,
                                         const OrderActor& by, const TextAnswer<OrderRow>& answer) {
  return idempotent(db_, clock_, t, "POST /v2/orders", idem, [&](Connection& c) -> Result<Created> {
    ZM_CHECK(domain::check_order_table(in.order_type, in.table_id.has_value()));
    if (in.table_id) {
      // The table must belong to this very outlet; a table of another outlet of the same business
      // is refused too.
      ZM_TRY(tb, c.query("SELECT id FROM dining_tables WHERE id = $1 AND business_id = $2 AND "
                         "location_id = $3",
                         {*in.table_id, t.business_id, t.location_id}));
      if (tb.empty()) return Error::invalid("table_id: choose a table of this outlet");
    }
    ZM_TRY(customer, order_customer(c, t, in));
    ZM_TRY(lines, price_lines(c, t, in, clock_.now_ms()));
    ZM_TRY(bill, bill_of(lines, in));
    std::int64_t now_ms = clock_.now_ms();
    const int threshold = by.discount_threshold_percent;
    bool above = domain::discount_above_threshold(bill.discount, bill.subtotal, threshold);
    std::optional<Approver> approver;
    // A role with the permission passes without an approval, but the discount is still recorded
    // further down, because `above` stays true.
    if (above && !domain::role_allows(by.staff.role, "discount.override")) {
      if (in.approval_token_hash.empty()) {
        return Error::forbidden("A manager's PIN is needed for a discount above " +
                                std::to_string(threshold) + "%");
      }
      // This token is separate from the one for changed prices, so an order with both a large
      // discount and a changed price may need two approvals.
      ZM_TRY(approval, use_approval(c, t, in.approval_token_hash, "discount.override", now_ms));
      if (!approval) return Error::forbidden("That approval has expired or was already used");
      approver = *approval;
    }
    ZM_TRY(prices, check_prices(c, t, in, lines, by.staff, now_ms));
    // A client may send an order some time after taking it. Its own time, once check_taken_time
    // accepts it, becomes created_at and sets the business day, while received_at holds the time
    // of arrival.
    std::int64_t taken_ms = in.created_at_ms.value_or(now_ms);
    ZM_CHECK(domain::check_taken_time(taken_ms, now_ms));
    std::string now = domain::iso_time(now_ms), taken = domain::iso_time(taken_ms);
    ZM_TRY(day, outlet_business_date(c, t, taken_ms));
    // Drawn after the checks above, so an order they refuse doesn't use up a ticket number.
    ZM_TRY(kot, next_ticket_number(c, t));
    // The order number is built from the id, which exists only after the insert, so it starts
    // blank and is set right below. $21, the arrival time, fills both received_at and updated_at.
    // A staff id that isn't positive is stored as null.
    ZM_TRY(id, insert_id(c,
                         "INSERT INTO orders (business_id, location_id, order_number, order_type, "
                         "table_id, customer_id, customer_name, customer_phone, customer_email, "
                         "guest_count, status, subtotal_paise, discount_paise, charge_paise, "
                         "cgst_paise, sgst_paise, tax_paise, total_paise, paid_paise, "
                         "payment_status, notes, delivery_address, cancel_reason, kot_number, "
                         "business_date, received_at, created_at, updated_at, staff_id, "
                         "staff_name, customer_gstin, place_of_supply, aggregator_name, "
                         "aggregator_gstin) VALUES ($1, $2, '', $3, $4, $5, $6, $7, $8, $9, "
                         "'placed', $10, $11, $12, $13, $14, $15, $16, 0, 'unpaid', $17, $18, "
                         "'', $19, $20, $21, $22, $21, $23, $24, $25, $26, $27, $28)",
                         {t.business_id,
                          t.location_id,
                          in.order_type,
                          opt(in.table_id),
                          opt(customer.id),
                          customer.name,
                          customer.phone,
                          customer.email,
                          in.guest_count,
                          bill.subtotal,
                          bill.discount,
                          bill.charge,
                          bill.cgst,
                          bill.sgst,
                          bill.tax,
                          bill.total,
                          in.notes,
                          in.delivery_address,
                          kot,
                          day,
                          now,
                          taken,
                          by.staff.staff_id > 0 ? Value{by.staff.staff_id} : Value{nullptr},
                          by.staff.name,
                          in.customer_gstin,
                          in.place_of_supply,
                          in.aggregator_name,
                          in.aggregator_gstin}));
    std::string number = domain::order_number(id);
    ZM_CHECK(c.query("UPDATE orders SET order_number = $1 WHERE id = $2", {number, id}));
    if (above) {
      char share[16];
      // ₹150 off ₹1,000 is 15000 of 100000 paise and shows as "15.0%". A subtotal of zero shows
      // 100.0%, which avoids dividing by zero.
      std::snprintf(share, sizeof share, "%.1f%%",
                    bill.subtotal > 0 ? 100.0 * static_cast<double>(bill.discount) /
                                            static_cast<double>(bill.subtotal)
                                      : 100.0);
      std::string details = rupees(bill.discount) + " (" + share + ") off " + number;
      if (approver) details += ", approved by " + approver->name;
      ZM_CHECK(write_audit(c, t,
                           {"Discount Override", by.staff.staff_id, by.staff.name, by.staff.role,
                            details, "order", id},
                           now));
    }
    // The approver gets an entry of their own, next to the member's entry above, so the trail
    // shows both who gave the discount and who allowed it.
    if (approver) {
      ZM_CHECK(write_audit(c, t,
                           {"PIN Override", approver->id, approver->name, approver->role,
                            "Approved a discount above " + std::to_string(threshold) + "% on " +
                                number + " for " + by.staff.name,
                            "order", id},
                           now));
    }
    json ticket_items = json::array();
    std::int64_t n = 0;
    for (const auto& line : lines) {
      const auto& l = *line.in;
      json addons = addons_json(l.addons);
      // The add-ons are dumped into the row here, before the same json is moved into the ticket
      // below; the other way round, the row would store an emptied value.
      ZM_CHECK(c.query(
          "INSERT INTO order_items (order_id, business_id, menu_item_id, "
          "variant_id, item_name, variant_name, quantity, unit_price_paise, "
          "total_price_paise, notes, addons_json, status) VALUES ($1, $2, $3, $4, "
          "$5, $6, $7, $8, $9, $10, $11, 'pending')",
          {id, t.business_id, l.menu_item_id, opt(l.variant_id), line.name, line.variant_name,
           l.quantity, l.unit_price, line.amount, l.notes, addons.dump()}));
      // The ticket carries its own copy of names, quantities, notes and add-ons. Its ids count 1,
      // 2, 3 within the ticket and aren't the ids of the order_items rows.
      ticket_items.push_back({{"id", ++n},
                              {"item_name", line.name},
                              {"name", line.name},
                              {"variant_name", line.variant_name},
                              {"quantity", l.quantity},
                              {"notes", l.notes},
                              {"addons", std::move(addons)}});
    }
    ZM_CHECK(audit_prices(c, clock_, t, in, prices, by.staff, id, now));
    std::vector<SoldLine> sold;
    for (const auto& line : lines) {
      sold.push_back({line.in->menu_item_id, line.in->variant_id, line.in->quantity,
                      sold_addons(addons_json(line.in->addons))});
    }
    // At settlement, the payment that settles the order takes its recipes from stock.
    ZM_TRY(at_settlement, deducts_at_settlement(c, t));
    if (at_settlement) {
      // The cleared flag marks the order as one whose stock hasn't been taken yet.
      ZM_CHECK(c.query("UPDATE orders SET stock_deducted = 0 WHERE id = $1", {id}));
    } else {
      ZM_CHECK(write_sale_movements(c, t, id, domain::order_number(id), sold, now));
    }
    // Stamped with the arrival time and not the taken time, so an order sent in late joins the
    // kitchen's list, which sorts by created_at, behind the tickets already there.
    ZM_CHECK(
        c.query("INSERT INTO kitchen_tickets (business_id, location_id, order_id, "
                "ticket_number, station_name, status, items_json, created_at) VALUES ($1, "
                "$2, $3, $4, 'Main Kitchen', 'new', $5, $6)",
                {t.business_id, t.location_id, id, kot, ticket_items.dump(), now}));
    if (in.table_id) {
      // Ties the table to the order until release_table frees it. The guest name is the one
      // order_customer filled in, so it can read "Walk-in Guest".
      ZM_CHECK(
          c.query("UPDATE dining_tables SET status = 'occupied', current_order_id = $1, "
                  "guest_name = $2, seated_at = $3 WHERE id = $4 AND business_id = $5",
                  {id, customer.name, now, *in.table_id, t.business_id}));
    }
    // Read back so that the answer shows what was stored, including the order number set after the
    // insert.
    ZM_TRY(order, load_order(c, t, id, false));
    return Created::from_text(201, answer(order));
  });
}

// Locks the order, checks the move, writes it, and then brings the kitchen tickets and the table
// into line. It all happens in one transaction, so a failure at any step leaves the order as it
// was.
Result<OrderRow> OrderStore::set_order_status(const Tenant& t, std::int64_t id,
                                              const std::string& status, const ActingStaff& by) {
  return in_tx<OrderRow>(db_, true, [&](Connection& c) -> Result<OrderRow> {
    ZM_TRY(order, load_order_state(c, t, id, true));
    // Only a real change to "cancelled" asks for the cancel permissions; an order that is already
    // cancelled goes straight to check_order_move.
    if (status == "cancelled" && order.status != "cancelled") {
      // The audit entry rolls back with the transaction if the move below is refused.
      ZM_TRY(voided, check_cancel(c, t, id, order, by));
      if (voided) ZM_CHECK(audit_void(c, t, id, *voided, "", by, clock_.now_iso()));
    }
    ZM_CHECK(domain::check_order_move(order.status, order.payment_status, status));
    // Raising the version is what makes recent_orders notice the change, since its stamp sums the
    // versions.
    ZM_CHECK(c.query(
        "UPDATE orders SET status = $1, updated_at = $2, version = version + 1 WHERE id = $3 AND "
        "+business_id = $4",
        {status, clock_.now_iso(), id, t.business_id}));
    ZM_CHECK(sync_tickets(c, t, id, status));
    if (domain::frees_table(status)) ZM_CHECK(release_table(c, t, id));
    return load_order(c, t, id, false);
  });
}

Result<OrderRow> OrderStore::cancel_order(const Tenant& t, std::int64_t id,
                                          const std::string& reason, const ActingStaff& by) {
  return in_tx<OrderRow>(db_, true, [&](Connection& c) -> Result<OrderRow> {
    ZM_TRY(order, load_order_state(c, t, id, true));
    // Cancelling twice is no error: the second call returns the order unchanged, keeps the first
    // reason and writes no second audit entry.
    if (order.status == "cancelled") return load_order(c, t, id, false);
    ZM_TRY(voided, check_cancel(c, t, id, order, by));
    // The move is checked even when the role allows the cancel, because the permissions say who
    // may cancel and this rule says from which state.
    ZM_CHECK(domain::check_order_move(order.status, order.payment_status, "cancelled"));
    if (voided) ZM_CHECK(audit_void(c, t, id, *voided, reason, by, clock_.now_iso()));
    ZM_CHECK(
        c.query("UPDATE orders SET status = 'cancelled', cancel_reason = $1, version = version + "
                "1, updated_at = $2 WHERE id = $3 AND +business_id = $4",
                {reason, clock_.now_iso(), id, t.business_id}));
    ZM_CHECK(sync_tickets(c, t, id, "cancelled"));
    ZM_CHECK(release_table(c, t, id));
    // Reverses the sale's stock movements in the same transaction, so the order can't end up
    // cancelled with this step undone. It is past the early return above, so a repeated cancel
    // doesn't reverse them again.
    ZM_CHECK(reverse_sale_movements(c, t, id, clock_.now_iso()));
    return load_order(c, t, id, false);
  });
}

Result<std::int64_t> OrderStore::split_bill(const Tenant& t, std::int64_t id,
                                            const std::string& split_type,
                                            const std::string& splits_json) {
  return in_tx<std::int64_t>(db_, true, [&](Connection& c) -> Result<std::int64_t> {
    // Called only for its 404 when the order isn't one of this outlet; the state itself isn't
    // used, so no lock is taken.
    ZM_CHECK(load_order_state(c, t, id, false));
    // Stores the split as it was given and returns the new row's id. The order's row and amounts
    // aren't touched, so its version stays the same.
    return insert_id(c,
                     "INSERT INTO order_splits (business_id, order_id, split_type, "
                     "splits_json, created_at) VALUES ($1, $2, $3, $4, $5)",
                     {t.business_id, id, split_type, splits_json, clock_.now_iso()});
  });
}

Result<std::vector<TicketRow>> OrderStore::kitchen_tickets(const Tenant& t) {
  return in_tx<std::vector<TicketRow>>(
      db_, false, [&](Connection& c) -> Result<std::vector<TicketRow>> {
        // Open tickets only, oldest first, so the kitchen sees them in the order they came in; the
        // id settles ties between equal times.
        return select_tickets(c,
                              "k.business_id = $1 AND k.location_id = $2 AND k.status NOT IN "
                              "('completed', 'cancelled') ORDER BY k.created_at, k.id",
                              {t.business_id, t.location_id});
      });
}

Result<Created> OrderStore::set_ticket_status(const Tenant& t, std::int64_t id,
                                              const std::string& status,
                                              const std::optional<Idempotency>& idem,
                                              const TextAnswer<TicketRow>& answer) {
  return idempotent(
      db_, clock_, t, "kitchen_ticket_status", idem, [&](Connection& c) -> Result<Created> {
        // Finds the ticket by id within this business and outlet, so a ticket of another outlet
        // gives the same 404 as one that doesn't exist.
        ZM_TRY(now, c.query("SELECT status FROM kitchen_tickets WHERE id = $1 AND "
                            "+business_id = $2 AND +location_id = $3",
                            {id, t.business_id, t.location_id}));
        if (now.empty()) {
          return Error::not_found("Kitchen ticket " + std::to_string(id) + " not found");
        }
        ZM_CHECK(domain::check_ticket_move(now.s(0, "status"), status));
        // The id alone is enough here, since the query above has shown that the ticket belongs to
        // this outlet. Only the ticket moves; the status of its order stays as it is.
        ZM_CHECK(c.query("UPDATE kitchen_tickets SET status = $1 WHERE id = $2", {status, id}));
        ZM_TRY(rows, select_tickets(c, "k.id = $1", {id}));
        // front() relies on the ticket having been found above; the select by its id gives that
        // one row with the new status.
        return Created::from_text(200, answer(rows.front()));
      });
}

}  // namespace zelmora::store
