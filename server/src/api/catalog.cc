// /v2/menu, /v2/menu/categories[/{id}[/item-order]], /v2/menu/items[/{id}].
#include <set>

#include "server/src/api/fields.h"
#include "server/src/api/menu_wire.h"
#include "server/src/api/routes.h"
#include "server/src/domain/menu_rules.h"
#include "server/src/domain/money.h"
#include "server/src/domain/validation.h"

namespace zelmora::api {

namespace {

using store::CategoryInput;
using store::MenuItemInput;
using store::VariantInput;

constexpr std::int64_t kMaxId = 9'000'000'000'000'000;
constexpr std::size_t kMaxVariants = 100;

// The name is not_empty rather than required because an update reads the same table and may leave
// it out. The create route checks for its presence itself.
const Field<CategoryInput> kCategoryFields[] = {
    {text("name", 200).not_empty(), &CategoryInput::name},
    {text("description", 2000), &CategoryInput::description},
    {text("slug", 200), &CategoryInput::slug},
    {whole("sort_order", 0, 1'000'000), &CategoryInput::sort_order},
    {flag("is_active"), &CategoryInput::is_active},
};

// Shared by create and update, so no field is required here; the create route asks for name and
// category_id on its own.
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
    {text("sku", 64), &MenuItemInput::sku},
    {whole("tax_group_id", 1, kMaxId), &MenuItemInput::tax_group_id},
};

// Writes the body's fields over `in`, which is blank for a create and holds the stored values for
// an update. Menus that are not sent stay as they are.
Status read_category(const json& body, CategoryInput& in) {
  ZM_CHECK(read_fields(body, kCategoryFields, in));
  ZM_TRY(menus, read_ids(body, "menu_ids"));
  if (menus) in.menu_ids = std::move(*menus);
  return ok_status();
}

const Field<VariantInput> kVariantFields[] = {
    {text("name", 100).required(), &VariantInput::name},
    {money("price").required(), &VariantInput::price},
    {whole("id", 1, kMaxId), &VariantInput::id},
    {text("sku", 64), &VariantInput::sku},
    {flag("is_default"), &VariantInput::is_default},
};

// `items` refers into `cat`, so `cat` may be moved into the list only after its items have been
// added.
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

}  // namespace

// Lays the body over `in`: the business defaults for a create, the current item for an update.
// `in` is changed step by step, so after an error it may be half changed and must not be stored.
Status read_item(const json& body, const store::MenuSettings& settings, MenuItemInput& in) {
  // The slug is set aside and cleared so that, after read_fields, an empty slug means the body
  // brought none.
  std::string kept_slug = in.slug;
  in.slug.clear();
  ZM_CHECK(read_fields(body, kItemFields, in));
  // Also applies to an update that empties the code: it falls back to the business default.
  if (in.hsn_sac_code.empty()) in.hsn_sac_code = settings.default_hsn_sac_code;
  if (in.slug.empty()) {
    // The slug follows the name only when there was none before or the body sends a name, and only
    // if the setting allows it. An update of just the price keeps the old slug, so links by slug
    // go on working; one with the name "Plain Dosa" gets slugify("Plain Dosa").
    bool follow = kept_slug.empty() || body.contains("name");
    in.slug = follow && settings.auto_generate_slugs ? domain::slugify(in.name) : kept_slug;
  }
  // Checks the resulting id, whether it came from the body, the defaults or the stored item.
  if (!domain::find_tax_group(in.tax_group_id)) {
    return field_error({}, "tax_group_id", "must be the id of a tax group");
  }
  for (const char* name : {"category_ids", "menu_ids", "tag_ids", "addon_group_ids"}) {
    ZM_TRY(list, read_ids(body, name));
    // A list that is not sent leaves the item's field untouched.
    if (!list) continue;
    std::string n = name;
    if (n == "category_ids") in.category_ids = std::move(list);
    if (n == "menu_ids") in.menu_ids = std::move(list);
    if (n == "tag_ids") in.tag_ids = std::move(list);
    if (n == "addon_group_ids") in.addon_group_ids = std::move(list);
  }
  if (body.is_object() && body.contains("schedule")) {
    ZM_TRY(schedule, domain::schedule_from_json(body["schedule"]));
    // What is kept is the parsed schedule written out again, not the client's own text.
    in.schedule_json = domain::schedule_text(schedule);
  }
  // A list of variants replaces the item's; anything else under "variants" is ignored.
  if (body.contains("variants") && body["variants"].is_array()) {
    const json& list = body["variants"];
    // 100 variants pass, 101 are refused before any of them is read.
    if (list.size() > kMaxVariants) {
      return field_error({}, "variants", "holds more than " + std::to_string(kMaxVariants));
    }
    // A variant keeps the id it is sent with (outlet prices are kept by variant id); the store
    // gives one sent without an id a new one.
    std::vector<VariantInput> variants;
    std::set<std::int64_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
      VariantInput v;
      // Set before read_fields, so the first variant is the default unless the body says otherwise
      // for it.
      v.is_default = i == 0;
      ZM_CHECK(read_fields(list[i], kVariantFields, v, "variants[" + std::to_string(i) + "]"));
      // 0 means no id was sent (the table accepts ids from 1), so several new variants may stand
      // side by side. An id repeated in the third entry is reported as "variants[2].id", counting
      // from 0.
      if (v.id != 0 && !ids.insert(v.id).second) {
        return field_error({}, "variants[" + std::to_string(i) + "].id", "is given twice");
      }
      // Built from in.name, which by now holds the name from the body; the variants must therefore
      // be read after the item's own fields.
      if (v.sku.empty()) v.sku = domain::variant_sku(in.name, v.name);
      variants.push_back(std::move(v));
    }
    // Assigned only once the whole list has passed. An empty array gets here too and leaves an
    // empty list.
    in.variants = std::move(variants);
  }
  return ok_status();
}

namespace {

// The item defaults of a create from the business's settings.
MenuItemInput new_item(const store::MenuSettings& settings) {
  // These values must be in place before read_item runs, so that the body can override them.
  MenuItemInput in;
  in.hsn_sac_code = settings.default_hsn_sac_code;
  in.preparation_time_min = settings.default_prep_time_min;
  in.tax_group_id = settings.default_tax_group_id;
  return in;
}

}  // namespace

// The handlers hold references to both menu stores, which must outlive the router.
void add_menu_routes(http::Router& r, Services s) {
  store::MenuStore& menu = s.stores.menu;
  store::MenuAdminStore& admin = s.stores.menu_admin;
  r.add("GET", "/v2/menu", [&menu](http::Context& ctx) {
    return reply(answered(menu.menu_tree(ctx.tenant), menu_json));
  });
  r.add("POST", "/v2/menu/categories", [&menu](http::Context& ctx) -> Result<http::Reply> {
    CategoryInput in;
    ZM_CHECK(read_category(ctx.body, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    // On create only, and without asking the auto_generate_slugs setting that items obey.
    if (in.slug.empty()) in.slug = domain::slugify(in.name);
    return reply(
        menu.create_category(ctx.tenant, ctx.staff_id, in, ctx.idempotency, category_json));
  });
  r.add("PUT", "/v2/menu/categories/{id}", [&menu](http::Context& ctx) -> Result<http::Reply> {
    if (!ctx.body.is_object()) return Error::invalid("Request body must be a JSON object");
    return reply(answered(
        menu.update_category(ctx.tenant, ctx.staff_id, ctx.ids[0],
                             [&](CategoryInput& in) { return read_category(ctx.body, in); }),
        category_json));
  });
  r.add("DELETE", "/v2/menu/categories/{id}", [&menu](http::Context& ctx) {
    return reply_deleted(menu.delete_category(ctx.tenant, ctx.staff_id, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("PUT", "/v2/menu/categories/{id}/item-order",
        [&menu](http::Context& ctx) -> Result<http::Reply> {
          ZM_TRY(ids, read_ids(ctx.body, "item_ids"));
          if (!ids) return field_error({}, "item_ids", "is required");
          ZM_TRY(order, menu.order_items(ctx.tenant, ctx.staff_id, ctx.ids[0], *ids));
          // Answers with the order the store returns, not the list that was sent.
          return http::Reply{200, {{"id", ctx.ids[0]}, {"item_ids", order}}};
        });
  r.add("GET", "/v2/menu/items/{id}", [&menu](http::Context& ctx) {
    return reply(answered(menu.menu_item(ctx.tenant, ctx.ids[0]), item_json));
  });
  r.add("POST", "/v2/menu/items", [&menu, &admin](http::Context& ctx) -> Result<http::Reply> {
    // Checked before the settings are fetched, so a body without a category costs no store call.
    if (!given(ctx.body, "category_id")) return field_error({}, "category_id", "is required");
    ZM_TRY(settings, admin.settings(ctx.tenant));
    MenuItemInput in = new_item(settings);
    ZM_CHECK(read_item(ctx.body, settings, in));
    if (!given(ctx.body, "name")) return field_error({}, "name", "is required");
    return reply(menu.create_menu_item(ctx.tenant, ctx.staff_id, in, ctx.idempotency, item_json));
  });
  r.add("PUT", "/v2/menu/items/{id}", [&menu, &admin](http::Context& ctx) -> Result<http::Reply> {
    // Fetched ahead of the update because read_item, called back from inside it, needs them.
    ZM_TRY(settings, admin.settings(ctx.tenant));
    return reply(answered(
        menu.update_menu_item(ctx.tenant, ctx.staff_id, ctx.ids[0],
                              [&](MenuItemInput& in) { return read_item(ctx.body, settings, in); }),
        item_json));
  });
  r.add("DELETE", "/v2/menu/items/{id}", [&menu](http::Context& ctx) {
    return reply_deleted(menu.delete_menu_item(ctx.tenant, ctx.staff_id, ctx.ids[0]), ctx.ids[0]);
  });
}

}  // namespace zelmora::api
