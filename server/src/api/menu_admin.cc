// Menu management: /v2/menus[/{id}[/publish|/unpublish]], /v2/menu/addon-groups[/{id}[/attach|
// /detach]], /v2/menu/tags[/{id}[/attach|/detach]], /v2/menu/tax-groups, /v2/tax/rates,
// /v2/menu/prices, /v2/menu/items/bulk, /v2/menu/import, /v2/menu/audit and /v2/menu/settings.
#include <cmath>
#include <set>

#include "server/src/api/fields.h"
#include "server/src/api/menu_wire.h"
#include "server/src/api/routes.h"
#include "server/src/domain/image_rules.h"
#include "server/src/domain/menu_rules.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::AddonGroupInput;
using store::AddonOptionInput;
using store::BulkInput;
using store::IdList;
using store::MenuInput;
using store::MenuSettings;
using store::TagInput;

// Limits for one request. The refusal texts below spell out 100, 5000 and 20000 themselves, so a
// changed limit needs its message changed too. kMaxRowErrors caps only how many import refusals
// are quoted, not how many rows are checked.
constexpr std::size_t kMaxOptions = 100, kMaxImportRows = 20'000, kMaxBulkItems = 5'000,
                      kMaxPriceRows = 5'000, kMaxRowErrors = 20;

// POST and PUT read with this same table, so the name is not_empty() but not required(): a PUT may
// leave it out, and the POST handler asks for it separately. The group and tag tables work the
// same way.
const Field<MenuInput> kMenuFields[] = {
    {text("name", 200).not_empty(), &MenuInput::name},
    {text("type", 32).not_empty(), &MenuInput::type},
    {choice("status", {"active", "inactive"}, 16), &MenuInput::status},
};

const Field<AddonGroupInput> kGroupFields[] = {
    {text("name", 200).not_empty(), &AddonGroupInput::name},
    {whole("min_selection", 0, 100), &AddonGroupInput::min_selection},
    {whole("max_selection", 0, 100), &AddonGroupInput::max_selection},
};

// Unlike the group's own name, an option's name is required on updates too, because read_group
// builds each option afresh from the body.
const Field<AddonOptionInput> kOptionFields[] = {
    {text("name", 200).required(), &AddonOptionInput::name},
    {money("price"), &AddonOptionInput::price},
    {whole("id", 1, 9'000'000'000'000'000), &AddonOptionInput::id},
};

const Field<TagInput> kTagFields[] = {
    {text("name", 100).not_empty(), &TagInput::name},
    {text("badge_color", 16), &TagInput::badge_color},
};

// These ranges are only a first sieve: a decimal_precision of 1 and a default_tax_group_id that
// names no group pass here and are refused in the PUT handler.
const Field<MenuSettings> kSettingsFields[] = {
    {text("default_hsn_sac_code", 16).not_empty(), &MenuSettings::default_hsn_sac_code},
    {whole("default_prep_time_min", 0, 1440), &MenuSettings::default_prep_time_min},
    {whole("default_tax_group_id", 1, 1000), &MenuSettings::default_tax_group_id},
    {whole("decimal_precision", 0, 2), &MenuSettings::decimal_precision},
    {flag("auto_generate_slugs"), &MenuSettings::auto_generate_slugs},
    {flag("overnight_schedules"), &MenuSettings::overnight_schedules},
    {flag("allow_zero_prices"), &MenuSettings::allow_zero_prices},
    {choice("default_channel", {"dine_in", "takeaway", "delivery"}, 16),
     &MenuSettings::default_channel},
};

struct PriceFields {
  std::int64_t item_id = 0, variant_id = 0, location_id = 0;
  std::string channel;
};
// The price is not in this table because a null price has a meaning of its own, removal, which the
// handler must tell apart from a missing one. A variant_id that is left out stays 0, and 0 may
// also be sent.
const Field<PriceFields> kPriceFields[] = {
    {id("item_id").required(), &PriceFields::item_id},
    {whole("variant_id", 0, 9'000'000'000'000'000), &PriceFields::variant_id},
    {id("location_id").required(), &PriceFields::location_id},
    {choice("channel", {"dine_in", "takeaway", "delivery"}, 16).required(), &PriceFields::channel},
};

// Filled in two passes, first from the top level of the body and then from the payload. The
// defaults carry meaning: an omitted type is a percentage change, and category_id 0 means that
// none was sent.
struct BulkFields {
  std::string action, type = "percentage";
  std::int64_t category_id = 0;
};
const Field<BulkFields> kBulkFields[] = {
    {choice("action", {"set_available", "set_unavailable", "update_price", "assign_category"}, 32)
         .required(),
     &BulkFields::action},
};
const Field<BulkFields> kBulkPayloadFields[] = {
    {choice("type", {"percentage", "fixed", "set"}, 16), &BulkFields::type},
    {id("category_id"), &BulkFields::category_id},
};

// The value of member `name` of `obj`: a finite number (or numeric text) of any sign below ten
// crore in size.
Result<double> signed_number(const json& obj, std::string_view name, std::string_view path = {}) {
  if (!given(obj, name)) return field_error(path, name, "is required");
  const json& v = obj.at(std::string(name));
  // A JSON number and numeric text both end up in `n`. A value of another type leaves it empty and
  // is refused below in the same words as bad text.
  std::optional<double> n;
  if (v.is_number()) n = v.get<double>();
  if (v.is_string()) {
    std::string s = domain::trim(v.get<std::string>());
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod alone would also take "1e5", "0x10", "inf" and "nan", so the characters are limited
    // as well. The end pointer catches text that was read only in part: "12-3" stops after 12 and
    // is refused, while "-7.5" is read to its end and kept.
    bool plain = !s.empty() && end == s.c_str() + s.size() &&
                 s.find_first_not_of("+-.0123456789") == std::string::npos;
    if (plain) n = d;
  }
  // The limit itself is out: 999999999 passes and 1000000000 does not. The bound is needed for
  // JSON numbers too, which have not been through the character test.
  if (!n || !std::isfinite(*n) || std::fabs(*n) >= 1e9) {
    return field_error(path, name, "is not a number");
  }
  return *n;
}

// read_ids tells an absent list from an empty one; here both are refused, so a caller that gets a
// list has at least one id in it. Repeats have already been dropped by read_ids.
Result<IdList> required_ids(const json& body, std::string_view name, std::size_t max) {
  ZM_TRY(list, read_ids(body, name));
  if (!list || list->empty()) return field_error({}, name, "must list at least one id");
  if (list->size() > max) {
    return field_error({}, name, "holds more than " + std::to_string(max) + " ids");
  }
  return std::move(*list);
}

// The add-on group fields of `body` over `in`; max 0 is kept as 1, min above max refused.
Status read_group(const json& body, AddonGroupInput& in) {
  ZM_CHECK(read_fields(body, kGroupFields, in));
  // The order matters: 0 becomes 1 before the comparison, so min 1 with max 0 is kept as 1 and 1,
  // while min 2 with max 0 is refused. Both sides come from `in`, not from the body, so a bound
  // the body leaves out is compared by the value `in` already held.
  if (in.max_selection == 0) in.max_selection = 1;
  if (in.min_selection > in.max_selection) {
    return field_error({}, "min_selection", "must not be above max_selection");
  }
  if (given(body, "options")) {
    const json& list = body["options"];
    if (!list.is_array() || list.size() > kMaxOptions) {
      return field_error({}, "options", "must be a list of at most 100 options");
    }
    // An option keeps the id it is sent with (recipes name options by id); the store gives
    // one sent without an id an id of its own.
    std::vector<AddonOptionInput> options;
    // Ids seen so far in this list. An option sent without an id has 0, which the field's range of
    // 1 and up keeps out as a sent value, so several new options do not count as duplicates.
    std::set<std::int64_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
      AddonOptionInput o;
      std::string at = "options[" + std::to_string(i) + "]";
      ZM_CHECK(read_fields(list[i], kOptionFields, o, at));
      if (o.id != 0 && !ids.insert(o.id).second) return field_error(at, "id", "is given twice");
      options.push_back(std::move(o));
    }
    // Assigned only once the whole list has been read, so a refusal midway leaves in.options as it
    // was. A body without options skips this block and keeps them, while an empty list clears
    // them.
    in.options = std::move(options);
  }
  return ok_status();
}

Status read_tag(const json& body, TagInput& in) {
  ZM_CHECK(read_fields(body, kTagFields, in));
  // The colour is tested on `in` after the read, so when the body has no badge_color the one `in`
  // already held is tested.
  if (!domain::is_hex_colour(in.badge_color)) {
    return field_error({}, "badge_color", "must be # and six hexadecimal digits (#RRGGBB)");
  }
  return ok_status();
}

json menu_row_json(const store::MenuRow& m) {
  return {{"id", m.id},
          {"name", m.name},
          {"type", m.type},
          {"status", m.status},
          {"category_ids", m.category_ids},
          {"category_count", m.category_count},
          {"item_count", m.item_count},
          {"created_at", m.created_at}};
}

// Adds the ids of the linked dishes to the shared shape. item_json nests the plain
// addon_group_json, so groups inside a dish do not carry them.
json group_json(const store::AddonGroupFull& g) {
  json out = addon_group_json(g.group);
  out["item_ids"] = g.item_ids;
  return out;
}

// entity_id is sent as null when the row has none, so the key itself is present either way.
json audit_json(const store::AuditRow& a) {
  return {{"id", a.id},
          {"timestamp", a.timestamp},
          {"user_name", a.user_name},
          {"entity_type", a.entity_type},
          {"entity_id", a.entity_id ? json(*a.entity_id) : json(nullptr)},
          {"entity_name", a.entity_name},
          {"action", a.action},
          {"change_summary", a.change_summary},
          {"old_values", a.old_values},
          {"new_values", a.new_values}};
}

// price_fallback_order is a constant of this reply, not a stored setting: kSettingsFields has no
// such field, so a client can read it but not change it. The three plain strings in braces become
// a JSON array.
json settings_json(const MenuSettings& s) {
  return {{"default_hsn_sac_code", s.default_hsn_sac_code},
          {"default_prep_time_min", s.default_prep_time_min},
          {"default_tax_group_id", s.default_tax_group_id},
          {"auto_generate_slugs", s.auto_generate_slugs},
          {"overnight_schedules", s.overnight_schedules},
          {"decimal_precision", s.decimal_precision},
          {"allow_zero_prices", s.allow_zero_prices},
          {"default_channel", s.default_channel},
          {"price_fallback_order", {"location_channel", "default_variant", "base_price"}}};
}

// One import row: "Row N: <field> <reason>" for every refusal.
Result<store::ImportRow> read_import_row(const json& row, const MenuSettings& settings) {
  // Refusals leave here without their row number; the import handler puts "Row N: " in front after
  // passing the text through row_reason.
  if (!row.is_object()) return Error::invalid("is not an object");
  store::ImportRow out;
  // The price is only tested here and its value dropped. It stays in `body`, which goes to
  // read_item.
  if (given(row, "price")) {
    auto price = signed_number(row, "price");
    if (!price) return Error::invalid("price is not a number");
    if (*price < 0) return Error::invalid("price must not be negative");
  } else {
    return Error::invalid("price is required");
  }
  ZM_TRY(category, read_field(row, text("category", 200).required()));
  out.category = std::get<std::string>(*category);
  store::MenuItemInput in;
  // The defaults must be set before read_item writes the row's own values over `in`; set
  // afterwards, they would wipe out what the row says.
  in.hsn_sac_code = settings.default_hsn_sac_code;
  in.preparation_time_min = settings.default_prep_time_min;
  in.tax_group_id = settings.default_tax_group_id;
  // A copy, because keys are taken out and `row` is const. The category has been read above as a
  // name, and "row" is only the label used in messages, so neither is left for read_item.
  json body = row;
  body.erase("category");
  body.erase("row");
  // An import names no references to other rows of the business.
  for (const char* name : {"category_ids", "menu_ids", "tag_ids", "addon_group_ids", "schedule",
                           "image_url", "category_id"}) {
    body.erase(name);
  }
  ZM_CHECK(read_item(body, settings, in));
  if (!given(row, "name")) return Error::invalid("name is required");
  // A slug that is already set wins. Deriving one comes after the name check, so there is a name
  // to derive it from.
  if (in.slug.empty()) in.slug = domain::slugify(in.name);
  out.item = std::move(in);
  return out;
}

// "name: must not be empty" → "name must not be empty".
std::string row_reason(const std::string& message) {
  // Only a leading one-word field name is unwrapped. In "Bad value: x" the first space, at 3,
  // comes before the colon, at 9, so the text is returned as it is. "price is required" has no
  // colon and is also left alone.
  std::size_t colon = message.find(": ");
  if (colon == std::string::npos || message.find(' ') < colon) return message;
  return message.substr(0, colon) + " " + message.substr(colon + 2);
}

}  // namespace

// The handlers run after this function has returned. They refer to the store itself, which must
// therefore live as long as the router, while loop values such as `status` and `attach` are
// captured by copy, since references to those would dangle.
void add_menu_admin_routes(http::Router& r, Services s) {
  store::MenuAdminStore& admin = s.stores.menu_admin;

  // ---- menus
  r.add("GET", "/v2/menus", [&admin](http::Context& ctx) {
    return reply(listed(admin.menus(ctx.tenant), menu_row_json));
  });
  r.add("POST", "/v2/menus", [&admin](http::Context& ctx) -> Result<http::Reply> {
    MenuInput in;
    ZM_CHECK(read_fields(ctx.body, kMenuFields, in));
    // Needed because kMenuFields lets an absent name through for the sake of PUT. Without this
    // line a menu would be created with whatever name MenuInput starts with.
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(answered(admin.create_menu(ctx.tenant, ctx.staff_id, in), menu_row_json), 201);
  });
  r.add("PUT", "/v2/menus/{id}", [&admin](http::Context& ctx) {
    // The body is read inside the store's call, over the MenuInput that the store hands to the
    // callback, and a failed read goes back as the callback's Status. The lambda refers to `ctx`,
    // so it must not be kept beyond this call.
    return reply(answered(
        admin.update_menu(ctx.tenant, ctx.staff_id, ctx.ids[0],
                          [&](MenuInput& in) { return read_fields(ctx.body, kMenuFields, in); }),
        menu_row_json));
  });
  r.add("DELETE", "/v2/menus/{id}", [&admin](http::Context& ctx) {
    return reply_deleted(admin.delete_menu(ctx.tenant, ctx.staff_id, ctx.ids[0]), ctx.ids[0]);
  });
  // Both routes go through the same update_menu as PUT but set just the status and do not look at
  // the body.
  for (const char* to : {"publish", "unpublish"}) {
    std::string status = std::string(to) == "publish" ? "active" : "inactive";
    r.add("POST", std::string("/v2/menus/{id}/") + to, [&admin, status](http::Context& ctx) {
      return reply(answered(admin.update_menu(ctx.tenant, ctx.staff_id, ctx.ids[0],
                                              [&](MenuInput& in) {
                                                in.status = status;
                                                return ok_status();
                                              }),
                            menu_row_json));
    });
  }

  // ---- add-on groups
  r.add("GET", "/v2/menu/addon-groups", [&admin](http::Context& ctx) {
    return reply(listed(admin.addon_groups(ctx.tenant), group_json));
  });
  r.add("POST", "/v2/menu/addon-groups", [&admin](http::Context& ctx) -> Result<http::Reply> {
    AddonGroupInput in;
    ZM_CHECK(read_group(ctx.body, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(answered(admin.create_addon_group(ctx.tenant, ctx.staff_id, in), group_json), 201);
  });
  r.add("PUT", "/v2/menu/addon-groups/{id}", [&admin](http::Context& ctx) {
    return reply(answered(
        admin.update_addon_group(ctx.tenant, ctx.staff_id, ctx.ids[0],
                                 [&](AddonGroupInput& in) { return read_group(ctx.body, in); }),
        group_json));
  });
  r.add("DELETE", "/v2/menu/addon-groups/{id}", [&admin](http::Context& ctx) {
    return reply_deleted(admin.delete_addon_group(ctx.tenant, ctx.staff_id, ctx.ids[0]),
                         ctx.ids[0]);
  });
  // One pass for each of two routes that differ only in the flag given to link_addon_group. The
  // tag routes below are registered in the same way.
  for (bool attach : {true, false}) {
    r.add("POST", std::string("/v2/menu/addon-groups/{id}/") + (attach ? "attach" : "detach"),
          [&admin, attach](http::Context& ctx) -> Result<http::Reply> {
            ZM_TRY(ids, required_ids(ctx.body, "item_ids", kMaxBulkItems));
            return reply(
                answered(admin.link_addon_group(ctx.tenant, ctx.staff_id, ctx.ids[0], ids, attach),
                         group_json));
          });
  }

  // ---- tags
  r.add("GET", "/v2/menu/tags",
        [&admin](http::Context& ctx) { return reply(listed(admin.tags(ctx.tenant), tag_json)); });
  r.add("POST", "/v2/menu/tags", [&admin](http::Context& ctx) -> Result<http::Reply> {
    TagInput in;
    ZM_CHECK(read_tag(ctx.body, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(answered(admin.create_tag(ctx.tenant, ctx.staff_id, in), tag_json), 201);
  });
  r.add("PUT", "/v2/menu/tags/{id}", [&admin](http::Context& ctx) {
    return reply(answered(admin.update_tag(ctx.tenant, ctx.staff_id, ctx.ids[0],
                                           [&](TagInput& in) { return read_tag(ctx.body, in); }),
                          tag_json));
  });
  r.add("DELETE", "/v2/menu/tags/{id}", [&admin](http::Context& ctx) {
    return reply_deleted(admin.delete_tag(ctx.tenant, ctx.staff_id, ctx.ids[0]), ctx.ids[0]);
  });
  for (bool attach : {true, false}) {
    r.add("POST", std::string("/v2/menu/tags/{id}/") + (attach ? "attach" : "detach"),
          [&admin, attach](http::Context& ctx) -> Result<http::Reply> {
            ZM_TRY(ids, required_ids(ctx.body, "item_ids", kMaxBulkItems));
            return reply(answered(admin.link_tag(ctx.tenant, ctx.staff_id, ctx.ids[0], ids, attach),
                                  tag_json));
          });
  }

  // ---- tax groups
  r.add("GET", "/v2/menu/tax-groups", [](http::Context&) -> Result<http::Reply> {
    // The groups come from the domain and not from the store, so the list does not depend on the
    // tenant.
    json out = json::array();
    for (const auto& g : domain::tax_groups()) out.push_back(tax_group_json(g));
    return http::Reply{200, out};
  });
  // The GST rates an outlet's bills carry: each group's CGST and SGST halves and the IGST of an
  // interstate supply at their sum, each rate once, with the groups they come from.
  r.add("GET", "/v2/tax/rates", [](http::Context&) -> Result<http::Reply> {
    json rates = json::array(), groups = json::array();
    // Skips a type and rate already listed, so two groups that both hold CGST 2.5 give one row.
    // The rates are compared exactly, as doubles.
    auto add_rate = [&rates](std::string type, double rate) {
      for (const auto& r : rates) {
        if (r["type"] == type && r["rate"] == rate) return;
      }
      std::string upper = domain::upper(type);
      // A whole rate is printed through int because dumping the double 9 would give "9.0". So 9 is
      // shown as "CGST 9%" and 2.5 as "CGST 2.5%".
      std::string shown =
          rate == std::floor(rate) ? std::to_string(static_cast<int>(rate)) : json(rate).dump();
      // The id is the row's place in this reply, counted from 1. It can shift when the groups
      // change, so it is no lasting key.
      rates.push_back({{"id", rates.size() + 1},
                       {"name", upper + " " + shown + "%"},
                       {"rate", rate},
                       {"type", type}});
    };
    for (const auto& g : domain::tax_groups()) {
      groups.push_back(tax_group_json(g));
      // For a group of CGST 2.5 and SGST 2.5 the sum is 5, which adds "IGST 5%" after the two
      // halves. A group with no rate above 0 is still listed under tax_groups but adds nothing to
      // tax_rates.
      double sum = 0;
      for (const auto& part : g.rates) {
        if (part.rate <= 0) continue;
        add_rate(domain::lower(std::string(part.name)), part.rate);
        sum += part.rate;
      }
      if (sum > 0) add_rate("igst", sum);
    }
    return http::Reply{200, {{"tax_rates", rates}, {"tax_groups", groups}}};
  });

  // ---- prices
  r.add("GET", "/v2/menu/prices", [&admin](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(location, query_id(ctx.request.query, "location_id"));
    return reply(listed(admin.prices(ctx.tenant, location), price_json));
  });
  r.add("PUT", "/v2/menu/prices", [&admin](http::Context& ctx) -> Result<http::Reply> {
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    // A body without prices gives a null here, which fails the array test below, so a missing list
    // and one of the wrong type share a refusal.
    const json& list = ctx.body.contains("prices") ? ctx.body["prices"] : json();
    if (!list.is_array() || list.empty() || list.size() > kMaxPriceRows) {
      return field_error({}, "prices", "must list 1 to 5000 prices");
    }
    std::vector<store::PriceInput> rows;
    std::vector<bool> removes;
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::string at = "prices[" + std::to_string(i) + "]";
      PriceFields f;
      ZM_CHECK(read_fields(list[i], kPriceFields, f, at));
      store::PriceInput p{f.item_id, {f.variant_id, f.location_id, f.channel, 0}};
      // Only an explicit null removes a price. A row with no price key goes on to the required()
      // read and is refused, so a forgotten price is not taken for a removal.
      bool remove = list[i].contains("price") && list[i]["price"].is_null();
      if (!remove) {
        ZM_TRY(price, read_field(list[i], money("price").required(), at));
        p.price.price = std::get<std::int64_t>(*price);
      }
      // `rows` and `removes` run in step: entry i of one belongs to entry i of the other. A
      // removal still takes a place in both, with price 0 as filler. The store is called once,
      // after the whole list has passed.
      rows.push_back(std::move(p));
      removes.push_back(remove);
    }
    return reply(listed(admin.set_prices(ctx.tenant, ctx.staff_id, rows, removes), price_json));
  });

  // ---- bulk
  r.add("POST", "/v2/menu/items/bulk", [&admin](http::Context& ctx) -> Result<http::Reply> {
    BulkFields f;
    ZM_CHECK(read_fields(ctx.body, kBulkFields, f));
    ZM_TRY(ids, required_ids(ctx.body, "item_ids", kMaxBulkItems));
    BulkInput in;
    in.item_ids = std::move(ids);
    in.action = f.action;
    // The mode and value under "payload", or beside the action.
    bool nested = ctx.body.contains("payload") && ctx.body["payload"].is_object();
    // From here the two layouts are read alike, and `path` lets a refusal name the place the field
    // was looked for. A payload that is not an object is not used; the fields are then taken from
    // the body itself.
    const json& payload = nested ? ctx.body["payload"] : ctx.body;
    std::string path = nested ? "payload" : "";
    ZM_CHECK(read_fields(payload, kBulkPayloadFields, f, path));
    if (f.action == "update_price") {
      // The dereference relies on price_mode knowing each word that kBulkPayloadFields allows, as
      // well as the default "percentage". A word added to that table must be known there first.
      in.mode = *domain::price_mode(f.type);
      ZM_TRY(value, signed_number(payload, "value", path));
      // Percentage and fixed changes may be negative, but a price set outright may not: -10 passes
      // with "percentage" and is refused with "set".
      if (in.mode == domain::PriceMode::kSet && value < 0) {
        return field_error(path, "value", "must not be negative");
      }
      in.value = value;
    }
    if (f.action == "assign_category") {
      if (f.category_id == 0) return field_error(path, "category_id", "is required");
      in.category_id = f.category_id;
      // The menus are optional. When none are sent, in.menu_ids gets an empty optional, which is
      // not the same as an empty list.
      ZM_TRY(menus, read_ids(payload, "menu_ids"));
      in.menu_ids = std::move(menus);
    }
    ZM_TRY(count, admin.bulk(ctx.tenant, ctx.staff_id, in));
    return http::Reply{200, {{"updated", count}, {"action", in.action}}};
  });

  // ---- import
  r.add("POST", "/v2/menu/import", [&admin](http::Context& ctx) -> Result<http::Reply> {
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    const json& list = ctx.body.contains("rows") ? ctx.body["rows"] : json();
    if (!list.is_array() || list.empty() || list.size() > kMaxImportRows) {
      return field_error({}, "rows", "must list 1 to 20000 rows");
    }
    // Read once before the loop, so the rows of one import are all filled from the same defaults.
    ZM_TRY(settings, admin.settings(ctx.tenant));
    std::vector<store::ImportRow> rows;
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The third entry is reported as Row 3, or as Row 12 if it holds the integer "row": 12.
      std::int64_t number = static_cast<std::int64_t>(i + 1);
      if (list[i].is_object() && list[i].contains("row") && list[i]["row"].is_number_integer()) {
        number = list[i]["row"].get<std::int64_t>();
      }
      auto row = read_import_row(list[i], settings);
      // A bad row does not end the loop, so one reply can report many of them. The store is called
      // only if `errors` stays empty.
      if (!row) {
        errors.push_back("Row " + std::to_string(number) + ": " + row_reason(row.error().message));
        continue;
      }
      rows.push_back(std::move(*row));
    }
    if (!errors.empty()) {
      std::string message;
      for (std::size_t i = 0; i < errors.size() && i < kMaxRowErrors; ++i) {
        message += (i ? "; " : "") + errors[i];
      }
      // With 23 refused rows the message quotes 20 and ends in "; and 3 more rows".
      if (errors.size() > kMaxRowErrors) {
        message += "; and " + std::to_string(errors.size() - kMaxRowErrors) + " more rows";
      }
      return Error::invalid(message);
    }
    return reply(admin.import_catalogue(ctx.tenant, ctx.staff_id, rows));
  });
  // A whole catalogue comes in one request (5,000 dishes are about 1.6 MB of JSON), so that it
  // is applied all or nothing.
  r.widen_json_body("POST", "/v2/menu/import", std::size_t{8} << 20);

  // ---- audit
  r.add("GET", "/v2/menu/audit", [&admin](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(entity, query_id(ctx.request.query, "entity_id"));
    ZM_TRY(limit, query_id(ctx.request.query, "limit"));
    std::string type = query_value(ctx.request.query, "entity_type");
    if (type.size() > 32) return field_error({}, "entity_type", "is longer than 32 characters");
    // Without a limit 500 rows are asked for. A larger limit is cut down, not refused: 8000
    // becomes 5000.
    std::int64_t n = std::min<std::int64_t>(limit.value_or(500), 5000);
    return reply(listed(admin.audit(ctx.tenant, type, entity, n), audit_json));
  });

  // ---- dish pictures: the body is the picture's bytes, judged by their content alone.
  r.add_raw("PUT", "/v2/menu/items/{id}/image", domain::kMaxDishImageBytes,
            "The picture is larger than 5 MB", [&admin](http::Context& ctx) -> Result<http::Reply> {
              const std::string& bytes = ctx.request.body;
              if (bytes.empty()) return Error::invalid("The picture is empty");
              // The type found here is stored with the bytes, and the GET route below sends the
              // stored type as the content type.
              auto type = domain::image_media_type(bytes);
              if (!type) {
                return Error::invalid("The picture must be a PNG, JPEG or WebP image");
              }
              return reply(answered(
                  admin.set_image(ctx.tenant, ctx.staff_id, ctx.ids[0], std::string(*type), bytes),
                  item_json));
            });
  r.add("GET", "/v2/menu/items/{id}/image", [&admin](http::Context& ctx) -> Result<http::Reply> {
    ZM_TRY(image, admin.image(ctx.tenant, ctx.ids[0]));
    http::Reply out;
    // The bytes are moved into a shared string, so copying the reply does not copy the picture.
    out.raw = std::make_shared<const std::string>(std::move(image.bytes));
    out.content_type = std::move(image.media_type);
    return out;
  });

  // ---- settings
  r.add("GET", "/v2/menu/settings", [&admin](http::Context& ctx) {
    return reply(answered(admin.settings(ctx.tenant), settings_json));
  });
  r.add("PUT", "/v2/menu/settings", [&admin](http::Context& ctx) {
    return reply(answered(
        admin.update_settings(ctx.tenant, ctx.staff_id,
                              [&](MenuSettings& in) -> Status {
                                ZM_CHECK(read_fields(ctx.body, kSettingsFields, in));
                                // The table's range of 0 to 2 lets 1 through, so the gap is closed
                                // here.
                                if (in.decimal_precision == 1) {
                                  return field_error({}, "decimal_precision", "must be 0 or 2");
                                }
                                // The table checks only that the id lies between 1 and 1000; this
                                // asks whether such a group exists. It looks at `in`, so an id
                                // that was not sent is looked up too.
                                if (!domain::find_tax_group(in.default_tax_group_id)) {
                                  return field_error({}, "default_tax_group_id",
                                                     "must be the id of a tax "
                                                     "group");
                                }
                                return ok_status();
                              }),
        settings_json));
  });
}

}  // namespace zelmora::api
