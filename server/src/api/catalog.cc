// /v2/menu, /v2/menu/categories[/{id}], /v2/menu/items[/{id}].
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::CategoryInput;
using store::MenuItemInput;
using store::VariantInput;

constexpr std::int64_t kMaxId = 9'000'000'000'000'000;
constexpr std::size_t kMaxVariants = 100;

const Field<CategoryInput> kCategoryFields[] = {
    {text("name", 200).not_empty(), &CategoryInput::name},
    {text("description", 2000), &CategoryInput::description},
    {text("slug", 200), &CategoryInput::slug},
    {whole("sort_order", 0, 1'000'000), &CategoryInput::sort_order},
    {flag("is_active"), &CategoryInput::is_active},
};

const Field<MenuItemInput> kItemFields[] = {
    {text("name", 200).not_empty(), &MenuItemInput::name},
    {whole("category_id", 1, kMaxId), &MenuItemInput::category_id},
    {money("price"), &MenuItemInput::price},
    {text("description", 2000), &MenuItemInput::description},
    {text("hsn_sac_code", 16), &MenuItemInput::hsn_sac_code},
    {choice("dietary_type", {"veg", "non_veg", "vegan", "egg"}, 16), &MenuItemInput::dietary_type},
    {whole("preparation_time_min", 0, 1440), &MenuItemInput::preparation_time_min},
    {flag("is_available"), &MenuItemInput::is_available},
    {text("image_url", 2000), &MenuItemInput::image_url},
    {text("slug", 200), &MenuItemInput::slug},
};

const Field<VariantInput> kVariantFields[] = {
    {text("name", 100).required(), &VariantInput::name},
    {money("price").required(), &VariantInput::price},
    {whole("id", 1, kMaxId), &VariantInput::id},
    {text("sku", 64), &VariantInput::sku},
    {flag("is_default"), &VariantInput::is_default},
};

const json kTaxes = json::array({{{"id", 1},
                                  {"tax_group_id", 1},
                                  {"name", "GST 5% (Restaurant Services - CGST 2.5% + SGST 2.5%)"},
                                  {"is_inclusive", 0}}});

json addon_group_json(const store::AddonGroupRow& g) {
  json options = json::array();
  for (const auto& o : g.options) {
    options.push_back({{"id", o.id},
                       {"option_id", o.id},
                       {"name", o.name},
                       {"option_name", o.name},
                       {"price", o.price}});
  }
  return {{"id", g.id},
          {"group_id", g.id},
          {"name", g.name},
          {"group_name", g.name},
          {"min_selection", g.min_selection},
          {"max_selection", g.max_selection},
          {"options", options}};
}

json item_json(const store::MenuItemRow& m) {
  json variants = json::array();
  for (const auto& v : m.variants) {
    variants.push_back({{"id", v.id},
                        {"variant_id", v.id},
                        {"name", v.name},
                        {"variant_name", v.name},
                        {"price", v.price},
                        {"sku", v.sku},
                        {"is_default", v.is_default}});
  }
  json addon_groups = json::array();
  for (const auto& g : m.addon_groups) addon_groups.push_back(addon_group_json(g));
  return {{"id", m.id},
          {"category_id", m.category_id},
          {"category_name", m.category_name},
          {"name", m.name},
          {"slug", m.slug},
          {"description", m.description},
          {"price", domain::from_paise(m.price)},
          {"hsn_sac_code", m.hsn_sac_code},
          {"dietary_type", m.dietary_type},
          {"preparation_time_min", m.preparation_time_min},
          {"image_url", m.image_url},
          {"is_available", m.is_available},
          {"variants", variants},
          {"addon_groups", addon_groups},
          {"taxes", kTaxes},
          {"tags", json::array()},
          {"created_at", m.created_at}};
}

// A category; in the menu tree with its items.
json category_json(const store::CategoryRow& c) {
  return {{"id", c.id},
          {"name", c.name},
          {"slug", c.slug},
          {"description", c.description},
          {"sort_order", c.sort_order},
          {"display_order", c.sort_order},
          {"is_active", c.is_active}};
}

json menu_json(const std::vector<store::CategoryRow>& tree) {
  json categories = json::array();
  for (const auto& c : tree) {
    json cat = category_json(c);
    json& items = cat["items"] = json::array();
    for (const auto& m : c.items) items.push_back(item_json(m));
    categories.push_back(std::move(cat));
  }
  return {{"categories", categories}};
}

// The menu item's fields of `body` over `in` (the defaults for a create, the current values for
// an update). An empty slug follows the name when the body renames the item or none is kept.
Status read_item(const json& body, MenuItemInput& in) {
  std::string kept_slug = in.slug;
  in.slug.clear();
  ZM_CHECK(read_fields(body, kItemFields, in));
  if (in.hsn_sac_code.empty()) in.hsn_sac_code = "996331";
  if (in.slug.empty()) {
    in.slug = kept_slug.empty() || body.contains("name") ? domain::slugify(in.name) : kept_slug;
  }
  // A list of variants replaces the item's; anything else under "variants" is ignored.
  if (body.contains("variants") && body["variants"].is_array()) {
    const json& list = body["variants"];
    if (list.size() > kMaxVariants) {
      return field_error({}, "variants", "holds more than " + std::to_string(kMaxVariants));
    }
    std::vector<VariantInput> variants;
    for (std::size_t i = 0; i < list.size(); ++i) {
      VariantInput v;
      v.id = static_cast<std::int64_t>(i + 1);
      v.is_default = i == 0;
      ZM_CHECK(read_fields(list[i], kVariantFields, v, "variants[" + std::to_string(i) + "]"));
      variants.push_back(std::move(v));
    }
    in.variants = std::move(variants);
  }
  return ok_status();
}

}  // namespace

void add_menu_routes(http::Router& r, Services s) {
  store::MenuStore& menu = s.stores.menu;
  r.add("GET", "/v2/menu", [&menu](http::Context& ctx) {
    return reply(answered(menu.menu_tree(ctx.tenant), menu_json));
  });
  r.add("POST", "/v2/menu/categories", [&menu](http::Context& ctx) -> Result<http::Reply> {
    CategoryInput in;
    ZM_CHECK(read_fields(ctx.body, kCategoryFields, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    if (in.slug.empty()) in.slug = domain::slugify(in.name);
    return reply(menu.create_category(ctx.tenant, in, ctx.idempotency, category_json));
  });
  r.add("PUT", "/v2/menu/categories/{id}", [&menu](http::Context& ctx) -> Result<http::Reply> {
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    return reply(answered(menu.update_category(ctx.tenant, ctx.ids[0],
                                               [&](CategoryInput& in) {
                                                 return read_fields(ctx.body, kCategoryFields, in);
                                               }),
                          category_json));
  });
  r.add("DELETE", "/v2/menu/categories/{id}", [&menu](http::Context& ctx) {
    return reply_deleted(menu.delete_category(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("GET", "/v2/menu/items/{id}", [&menu](http::Context& ctx) {
    return reply(answered(menu.menu_item(ctx.tenant, ctx.ids[0]), item_json));
  });
  r.add("POST", "/v2/menu/items", [&menu](http::Context& ctx) -> Result<http::Reply> {
    if (!given(ctx.body, "category_id")) return field_error({}, "category_id", "is required");
    MenuItemInput in;
    ZM_CHECK(read_item(ctx.body, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(menu.create_menu_item(ctx.tenant, in, ctx.idempotency, item_json));
  });
  r.add("PUT", "/v2/menu/items/{id}", [&menu](http::Context& ctx) {
    return reply(
        answered(menu.update_menu_item(ctx.tenant, ctx.ids[0],
                                       [&](MenuItemInput& in) { return read_item(ctx.body, in); }),
                 item_json));
  });
  r.add("DELETE", "/v2/menu/items/{id}", [&menu](http::Context& ctx) {
    return reply_deleted(menu.delete_menu_item(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
}

}  // namespace zelmora::api
