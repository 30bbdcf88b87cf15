// /v2/menu, /v2/menu/categories[/{id}], /v2/menu/items[/{id}].
#include "server/src/api/routes.h"

namespace zelmora::api {

void add_menu_routes(http::Router& r, Services s) {
  r.add("GET", "/v2/menu",
        [s](http::Context& ctx) { return reply(s.stores.menu.menu_tree(ctx.tenant)); });
  r.add("POST", "/v2/menu/categories", [s](http::Context& ctx) {
    return reply(s.stores.menu.create_category(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("PUT", "/v2/menu/categories/{id}", [s](http::Context& ctx) {
    return reply(s.stores.menu.update_category(ctx.tenant, ctx.ids[0], ctx.body));
  });
  r.add("DELETE", "/v2/menu/categories/{id}", [s](http::Context& ctx) {
    return reply_deleted(s.stores.menu.delete_category(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("GET", "/v2/menu/items/{id}",
        [s](http::Context& ctx) { return reply(s.stores.menu.menu_item(ctx.tenant, ctx.ids[0])); });
  r.add("POST", "/v2/menu/items", [s](http::Context& ctx) {
    return reply(s.stores.menu.create_menu_item(ctx.tenant, ctx.body, ctx.idempotency));
  });
  r.add("PUT", "/v2/menu/items/{id}", [s](http::Context& ctx) {
    return reply(s.stores.menu.update_menu_item(ctx.tenant, ctx.ids[0], ctx.body));
  });
  r.add("DELETE", "/v2/menu/items/{id}", [s](http::Context& ctx) {
    return reply_deleted(s.stores.menu.delete_menu_item(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
}

}  // namespace zelmora::api
