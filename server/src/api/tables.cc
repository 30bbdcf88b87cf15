// /v2/tables[/{id}], /v2/reservations, /v2/waitlist[/{id}/status].
#include "server/src/api/fields.h"
#include "server/src/api/routes.h"
#include "server/src/domain/clock.h"

namespace zelmora::api {

namespace {

using store::ReservationInput;
using store::TableInput;
using store::WaitlistInput;

// No field is required, since the table serves creates and partial updates alike. The status is
// plain text here because read_table also accepts an alias that a fixed choice would refuse.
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

// A name and a time are the least a reservation needs; the table can stay open. The time is only
// checked for presence and length at this point.
const Field<ReservationInput> kReservationFields[] = {
    {text("customer_name", 200).required(), &ReservationInput::customer_name},
    {text("customer_phone", 32), &ReservationInput::customer_phone},
    {text("customer_email", 254), &ReservationInput::customer_email},
    {whole("guest_count", 1, 500), &ReservationInput::guest_count},
    {text("reservation_time", 40).required(), &ReservationInput::reservation_time},
    {text("special_requests", 2000), &ReservationInput::special_requests},
    {id("table_id"), &ReservationInput::table_id},
};

// A wait of 0 is allowed; the upper end, 1440 minutes, is one day.
const Field<WaitlistInput> kWaitlistFields[] = {
    {text("customer_name", 200).required(), &WaitlistInput::customer_name},
    {text("customer_phone", 32), &WaitlistInput::customer_phone},
    {whole("party_size", 1, 500), &WaitlistInput::party_size},
    {whole("estimated_wait_min", 0, 1440), &WaitlistInput::estimated_wait_min},
};

// Holds a single value so that the status route can use the same field reader as the others.
struct WaitlistStatusInput {
  std::string status;
};
// Being a required choice, the status is one of these five words by the time the handler passes it
// on.
const Field<WaitlistStatusInput> kWaitlistStatusFields[] = {
    {choice("status", {"waiting", "notified", "seated", "cancelled", "no_show"}, 32).required(),
     &WaitlistStatusInput::status},
};

// The wire form of the floor's rows. `now_ms` dates how long a seated party has sat.
json table_json(const store::TableRow& t, std::int64_t now_ms) {
  // is_occupied is derived from the status, so a "billed" or "reserved" table reports false even
  // though its own status is sent beside it.
  json out = {{"id", t.id},
              {"location_id", t.location_id},
              {"table_number", t.table_number},
              {"capacity", t.capacity},
              {"area_id", t.area_id},
              {"area_name", t.area_name},
              {"status", t.status},
              {"is_occupied", t.status == "occupied"},
              {"pos_x", t.pos_x},
              {"pos_y", t.pos_y},
              {"width", t.width},
              {"height", t.height},
              {"shape", t.shape}};
  // These three keys are left out when there is nothing to tell, so a client must test for their
  // presence. reservation_json does it differently and sends table_id as null.
  if (t.current_order_id) out["current_order_id"] = *t.current_order_id;
  if (!t.guest_name.empty()) out["guest_name"] = t.guest_name;
  // Computed for each answer from the stored seating time, so two reads of an unchanged table can
  // differ.
  if (t.seated_at) out["occupied_time_min"] = domain::minutes_between(*t.seated_at, now_ms);
  return out;
}

json reservation_json(const store::ReservationRow& r) {
  // Sends the row as stored; only table_id needs care, as a reservation without a table must give
  // null instead of reading an empty optional.
  return {{"id", r.id},
          {"business_id", r.business_id},
          {"location_id", r.location_id},
          {"table_id", r.table_id ? json(*r.table_id) : json(nullptr)},
          {"customer_name", r.customer_name},
          {"customer_phone", r.customer_phone},
          {"customer_email", r.customer_email},
          {"guest_count", r.guest_count},
          {"reservation_time", r.reservation_time},
          {"special_requests", r.special_requests},
          {"status", r.status},
          {"created_at", r.created_at}};
}

json waitlist_json(const store::WaitlistRow& w) {
  return {{"id", w.id},
          {"customer_name", w.customer_name},
          {"customer_phone", w.customer_phone},
          {"party_size", w.party_size},
          {"estimated_wait_min", w.estimated_wait_min},
          {"status", w.status},
          {"created_at", w.created_at}};
}

// The floor area a table stands in, by its id.
std::string area_name(std::int64_t area_id) {
  // Ids without a case of their own, 1 and 7 alike, get the main hall's name, so the result is
  // never empty.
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
  // Has to be saved first, because read_fields overwrites `in` in place and the change could no
  // longer be seen.
  std::int64_t area_before = in.area_id;
  ZM_CHECK(read_fields(body, kTableFields, in));
  // A table in area 2 that gets {"area_id": 3} becomes "Outdoor Patio". Sending area_id 2 again
  // keeps a name of its own, since the id did not change. An empty name is filled in either way,
  // unless the body gave it.
  if (!given(body, "area_name") && (in.area_id != area_before || in.area_name.empty())) {
    in.area_name = area_name(in.area_id);
  }
  // "available" is accepted as another word for "vacant". It is mapped before the check below,
  // which would otherwise refuse it, and so it does not reach the store.
  if (in.status == "available") in.status = "vacant";
  // Judges the merged value, so a status that came from the defaults or the stored row is checked
  // too, not just one sent in the body.
  if (in.status != "vacant" && in.status != "occupied" && in.status != "reserved" &&
      in.status != "billed") {
    return field_error({}, "status", "must be vacant, occupied, reserved or billed");
  }
  return ok_status();
}

}  // namespace

void add_table_routes(http::Router& r, Services s) {
  // The handlers hold references to the store and the clock long after this function has returned;
  // both must live as long as the router.
  store::FloorStore& floor = s.stores.floor;
  const domain::Clock& clock = s.clock;
  // Binds the clock to table_json so that the row is the only argument, as the list and answer
  // helpers expect. The time is read when a row is rendered, not when the route is added.
  auto table_answer = [&clock](const store::TableRow& t) { return table_json(t, clock.now_ms()); };
  r.add("GET", "/v2/tables", [&floor, table_answer](http::Context& ctx) {
    return reply(listed(floor.tables(ctx.tenant), table_answer));
  });
  // Starts from TableInput's own defaults. The renderer goes to the store together with the
  // idempotency key, while the list and update routes render the result here.
  r.add("POST", "/v2/tables", [&floor, table_answer](http::Context& ctx) -> Result<http::Reply> {
    TableInput in;
    ZM_CHECK(read_table(ctx.body, in));
    return reply(floor.create_table(ctx.tenant, in, ctx.idempotency, table_answer));
  });
  // The store hands the callback the table's current values, the callback lays the body over them,
  // and an error from it becomes the answer. {"capacity": 6} thus keeps number, area and position.
  r.add("PUT", "/v2/tables/{id}", [&floor, table_answer](http::Context& ctx) {
    return reply(answered(floor.update_table(ctx.tenant, ctx.ids[0],
                                             [&](TableInput& in) -> Status {
                                               ZM_CHECK(read_table(ctx.body, in));
                                               // Checked after the merge: an update that leaves the
                                               // number out passes with the stored one, while an
                                               // explicit "" is refused.
                                               if (in.table_number.empty()) {
                                                 return field_error({}, "table_number",
                                                                    "must not be empty");
                                               }
                                               return ok_status();
                                             }),
                          table_answer));
  });
  r.add("DELETE", "/v2/tables/{id}", [&floor](http::Context& ctx) {
    return reply_deleted(floor.delete_table(ctx.tenant, ctx.ids[0]), ctx.ids[0]);
  });
  r.add("GET", "/v2/reservations", [&floor](http::Context& ctx) {
    return reply(listed(floor.reservations(ctx.tenant), reservation_json));
  });
  // Like the table create, this passes the idempotency key and the renderer on to the store.
  r.add("POST", "/v2/reservations", [&floor](http::Context& ctx) -> Result<http::Reply> {
    ReservationInput in;
    ZM_CHECK(read_fields(ctx.body, kReservationFields, in));
    return reply(floor.create_reservation(ctx.tenant, in, ctx.idempotency, reservation_json));
  });
  r.add("GET", "/v2/waitlist", [&floor](http::Context& ctx) {
    return reply(listed(floor.waitlist(ctx.tenant), waitlist_json));
  });
  r.add("POST", "/v2/waitlist", [&floor](http::Context& ctx) -> Result<http::Reply> {
    WaitlistInput in;
    ZM_CHECK(read_fields(ctx.body, kWaitlistFields, in));
    return reply(floor.add_to_waitlist(ctx.tenant, in, ctx.idempotency, waitlist_json));
  });
  // Changes the status alone. The handler does not look at the entry's present status, so it sets
  // no rule about which state may follow which.
  r.add("PUT", "/v2/waitlist/{id}/status", [&floor](http::Context& ctx) -> Result<http::Reply> {
    WaitlistStatusInput in;
    ZM_CHECK(read_fields(ctx.body, kWaitlistStatusFields, in));
    return reply(
        answered(floor.update_waitlist_status(ctx.tenant, ctx.ids[0], in.status), waitlist_json));
  });
}

}  // namespace zelmora::api
