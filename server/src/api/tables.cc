// /v2/tables[/{id}], /v2/reservations, /v2/waitlist[/{id}/status].
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"

namespace zelmora::api {

namespace {

using store::ReservationInput;
using store::TableInput;
using store::WaitlistInput;

const Field<TableInput> kTableFields[] = {
    {text("table_number", 32), &TableInput::table_number},
    {whole("capacity", 1, 100), &TableInput::capacity},
    {whole("area_id", 1, 1'000'000), &TableInput::area_id},
    {text("area_name", 100), &TableInput::area_name},
    {text("status", 16), &TableInput::status},
    {choice("shape", {"rect", "circle"}, 16), &TableInput::shape},
    {number("pos_x"), &TableInput::pos_x},
    {number("pos_y"), &TableInput::pos_y},
    {number("width"), &TableInput::width},
    {number("height"), &TableInput::height},
};

const Field<ReservationInput> kReservationFields[] = {
    {text("customer_name", 200).required(), &ReservationInput::customer_name},
    {text("customer_phone", 32), &ReservationInput::customer_phone},
    {text("customer_email", 254), &ReservationInput::customer_email},
    {whole("guest_count", 1, 500), &ReservationInput::guest_count},
    {text("reservation_time", 40).required(), &ReservationInput::reservation_time},
    {text("special_requests", 2000), &ReservationInput::special_requests},
    {id("table_id"), &ReservationInput::table_id},
};

const Field<WaitlistInput> kWaitlistFields[] = {
    {text("customer_name", 200).required(), &WaitlistInput::customer_name},
    {text("customer_phone", 32), &WaitlistInput::customer_phone},
    {whole("party_size", 1, 500), &WaitlistInput::party_size},
    {whole("estimated_wait_min", 0, 1440), &WaitlistInput::estimated_wait_min},
};

struct WaitlistStatusInput {
  std::string status;
};
const Field<WaitlistStatusInput> kWaitlistStatusFields[] = {
    {choice("status", {"waiting", "notified", "seated", "cancelled", "no_show"}, 32).required(),
     &WaitlistStatusInput::status},
};

// The floor area a table stands in, by its id.
std::string area_name(std::int64_t area_id) {
  switch (area_id) {
    case 2:
      return "VIP Lounge";
    case 3:
      return "Outdoor Patio";
    default:
      return "Main Dining Hall";
  }
}

// The table's fields of `body` over `in` (the defaults for a create, the current values for an
// update). A new area id names its area unless the body names one.
Status read_table(const json& body, TableInput& in) {
  std::int64_t area_before = in.area_id;
  ZM_CHECK(read_fields(body, kTableFields, in));
  if (!given(body, "area_name") && (in.area_id != area_before || in.area_name.empty())) {
    in.area_name = area_name(in.area_id);
  }
  if (in.status == "available") in.status = "vacant";
  if (in.status != "vacant" && in.status != "occupied" && in.status != "reserved" &&
      in.status != "billed") {
    return field_error({}, "status", "must be vacant, occupied, reserved or billed");
  }
  return ok_status();
}

}  // namespace

void add_table_routes(http::Router& r, Services s) {
  store::FloorStore& floor = s.stores.floor;
  r.add("GET", "/v2/tables",
        [&floor](http::Context& ctx) { return reply(floor.tables(ctx.tenant)); });
  r.add("POST", "/v2/tables", [&floor](http::Context& ctx) -> Result<http::Reply> {
    TableInput in;
    ZM_CHECK(read_table(ctx.body, in));
    return reply(floor.create_table(ctx.tenant, in, ctx.idempotency));
  });
  r.add("PUT", "/v2/tables/{id}", [&floor](http::Context& ctx) -> Result<http::Reply> {
    return reply(floor.update_table(ctx.tenant, ctx.ids[0], [&](TableInput& in) -> Status {
      ZM_CHECK(read_table(ctx.body, in));
      if (in.table_number.empty()) return field_error({}, "table_number", "must not be empty");
      return ok_status();
    }));
  });
  r.add("DELETE", "/v2/tables/{id}", [&floor](http::Context& ctx) {
    return reply_deleted(floor.delete_table(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("GET", "/v2/reservations",
        [&floor](http::Context& ctx) { return reply(floor.reservations(ctx.tenant)); });
  r.add("POST", "/v2/reservations", [&floor](http::Context& ctx) -> Result<http::Reply> {
    ReservationInput in;
    ZM_CHECK(read_fields(ctx.body, kReservationFields, in));
    return reply(floor.create_reservation(ctx.tenant, in, ctx.idempotency));
  });
  r.add("GET", "/v2/waitlist",
        [&floor](http::Context& ctx) { return reply(floor.waitlist(ctx.tenant)); });
  r.add("POST", "/v2/waitlist", [&floor](http::Context& ctx) -> Result<http::Reply> {
    WaitlistInput in;
    ZM_CHECK(read_fields(ctx.body, kWaitlistFields, in));
    return reply(floor.add_to_waitlist(ctx.tenant, in, ctx.idempotency));
  });
  r.add("PUT", "/v2/waitlist/{id}/status", [&floor](http::Context& ctx) -> Result<http::Reply> {
    WaitlistStatusInput in;
    ZM_CHECK(read_fields(ctx.body, kWaitlistStatusFields, in));
    return reply(floor.update_waitlist_status(ctx.tenant, ctx.ids[0], in.status));
  });
}

}  // namespace zelmora::api
