// Dining tables, reservations and the waitlist of an outlet.
#include "server/src/store/floor_store.h"

#include "server/src/domain/validation.h"
#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

json table_json(const Rows& r, std::size_t i, std::int64_t now_ms) {
  json t = {{"id", r.i(i, "id")},
            {"location_id", r.i(i, "location_id")},
            {"table_number", r.s(i, "table_number")},
            {"capacity", r.i(i, "capacity")},
            {"area_id", r.i(i, "area_id")},
            {"area_name", r.s(i, "area_name")},
            {"status", r.s(i, "status")},
            {"is_occupied", r.s(i, "status") == "occupied"},
            {"pos_x", r.d(i, "pos_x")},
            {"pos_y", r.d(i, "pos_y")},
            {"width", r.d(i, "width")},
            {"height", r.d(i, "height")},
            {"shape", r.s(i, "shape")}};
  if (!r.is_null(i, "current_order_id")) t["current_order_id"] = r.i(i, "current_order_id");
  if (!r.s(i, "guest_name").empty()) t["guest_name"] = r.s(i, "guest_name");
  if (!r.is_null(i, "seated_at"))
    t["occupied_time_min"] = domain::minutes_between(r.s(i, "seated_at"), now_ms);
  return t;
}

Result<json> load_table(Connection& c, const Tenant& t, std::int64_t id, std::int64_t now_ms) {
  ZM_TRY(rows, c.query("SELECT * FROM dining_tables WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Table " + std::to_string(id) + " not found");
  return table_json(rows, 0, now_ms);
}

json reservation_json(const Rows& r, std::size_t i) {
  return {{"id", r.i(i, "id")},
          {"business_id", r.i(i, "business_id")},
          {"location_id", r.i(i, "location_id")},
          {"table_id", r.is_null(i, "table_id") ? json(nullptr) : json(r.i(i, "table_id"))},
          {"customer_name", r.s(i, "customer_name")},
          {"customer_phone", r.s(i, "customer_phone")},
          {"customer_email", r.s(i, "customer_email")},
          {"guest_count", r.i(i, "guest_count")},
          {"reservation_time", r.s(i, "reservation_time")},
          {"special_requests", r.s(i, "special_requests")},
          {"status", r.s(i, "status")},
          {"created_at", r.s(i, "created_at")}};
}

json waitlist_json(const Rows& r, std::size_t i) {
  return {{"id", r.i(i, "id")},
          {"customer_name", r.s(i, "customer_name")},
          {"customer_phone", r.s(i, "customer_phone")},
          {"party_size", r.i(i, "party_size")},
          {"estimated_wait_min", r.i(i, "estimated_wait_min")},
          {"status", r.s(i, "status")},
          {"created_at", r.s(i, "created_at")}};
}

}  // namespace

Result<json> FloorStore::tables(const Tenant& t) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(rows, c.query("SELECT * FROM dining_tables WHERE business_id = $1 AND location_id = "
                         "$2 ORDER BY id",
                         {t.business_id, t.location_id}));
    json list = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i)
      list.push_back(table_json(rows, i, clock_.now_ms()));
    return list;
  });
}

Result<Created> FloorStore::create_table(const Tenant& t, const TableInput& in,
                                         const std::optional<Idempotency>& idem) {
  return idempotent(db_, clock_, t, "POST /v2/tables", idem, [&](Connection& c) -> Result<Created> {
    std::string number = in.table_number;
    if (number.empty()) {
      ZM_TRY(n, c.query("SELECT COUNT(*) AS n FROM dining_tables WHERE business_id = $1 AND "
                        "location_id = $2",
                        {t.business_id, t.location_id}));
      number = "T-" + std::to_string(n.i(0, "n") + 1);
    }
    ZM_TRY(id,
           insert_id(c,
                     "INSERT INTO dining_tables (business_id, location_id, table_number, "
                     "capacity, area_id, area_name, status, pos_x, pos_y, width, height, "
                     "shape) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
                     {t.business_id, t.location_id, number, in.capacity, in.area_id, in.area_name,
                      in.status, in.pos_x, in.pos_y, in.width, in.height, in.shape}));
    return created(load_table(c, t, id, clock_.now_ms()));
  });
}

Result<json> FloorStore::update_table(const Tenant& t, std::int64_t id,
                                      const Edit<TableInput>& edit) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(cur, load_table(c, t, id, clock_.now_ms()));
    TableInput f;
    f.table_number = cur["table_number"];
    f.area_name = cur["area_name"];
    f.status = cur["status"];
    f.shape = cur["shape"];
    f.capacity = cur["capacity"];
    f.area_id = cur["area_id"];
    f.pos_x = cur["pos_x"], f.pos_y = cur["pos_y"], f.width = cur["width"],
    f.height = cur["height"];
    TableInput n = f;
    ZM_CHECK(edit(n));
    ZM_CHECK(
        c.query("UPDATE dining_tables SET table_number = $1, capacity = $2, area_id = $3, "
                "area_name = $4, status = $5, pos_x = $6, pos_y = $7, width = $8, "
                "height = $9, shape = $10 WHERE id = $11 AND business_id = $12",
                {n.table_number, n.capacity, n.area_id, n.area_name, n.status, n.pos_x, n.pos_y,
                 n.width, n.height, n.shape, id, t.business_id}));
    if (n.table_number != f.table_number) ZM_CHECK(touch_orders_at_table(c, t.business_id, id));
    if (n.status == "vacant") {
      ZM_CHECK(
          c.query("UPDATE dining_tables SET current_order_id = NULL, guest_name = NULL, "
                  "seated_at = NULL WHERE id = $1 AND business_id = $2",
                  {id, t.business_id}));
    }
    return load_table(c, t, id, clock_.now_ms());
  });
}

Status FloorStore::delete_table(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    ZM_TRY(cur, load_table(c, t, id, clock_.now_ms()));
    if (cur.contains("current_order_id")) {
      return Error::conflict("Table " + std::to_string(id) + " is seated with an open order");
    }
    ZM_CHECK(c.query("DELETE FROM dining_tables WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    ZM_CHECK(touch_orders_at_table(c, t.business_id, id));
    return ok_status();
  });
}

Result<json> FloorStore::reservations(const Tenant& t) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(rows, c.query("SELECT * FROM reservations WHERE business_id = $1 AND location_id = "
                         "$2 ORDER BY reservation_time, id",
                         {t.business_id, t.location_id}));
    json list = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i) list.push_back(reservation_json(rows, i));
    return list;
  });
}

Result<Created> FloorStore::create_reservation(const Tenant& t, const ReservationInput& in,
                                               const std::optional<Idempotency>& idem) {
  return idempotent(
      db_, clock_, t, "POST /v2/reservations", idem, [&](Connection& c) -> Result<Created> {
        if (in.table_id) ZM_CHECK(load_table(c, t, *in.table_id, clock_.now_ms()));
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO reservations (business_id, location_id, table_id, "
                         "customer_name, customer_phone, customer_email, guest_count, "
                         "reservation_time, special_requests, status, created_at) VALUES ($1, $2, "
                         "$3, $4, $5, $6, $7, $8, $9, 'confirmed', $10)",
                         {t.business_id, t.location_id, opt(in.table_id), in.customer_name,
                          in.customer_phone, in.customer_email, in.guest_count, in.reservation_time,
                          in.special_requests, clock_.now_iso()}));
        ZM_TRY(rows, c.query("SELECT * FROM reservations WHERE id = $1", {id}));
        return Created{201, reservation_json(rows, 0)};
      });
}

Result<json> FloorStore::waitlist(const Tenant& t) {
  return in_tx<json>(db_, false, [&](Connection& c) -> Result<json> {
    ZM_TRY(rows, c.query("SELECT * FROM waitlist WHERE business_id = $1 AND location_id = $2 "
                         "AND status = 'waiting' ORDER BY created_at, id",
                         {t.business_id, t.location_id}));
    json list = json::array();
    for (std::size_t i = 0; i < rows.size(); ++i) list.push_back(waitlist_json(rows, i));
    return list;
  });
}

Result<Created> FloorStore::add_to_waitlist(const Tenant& t, const WaitlistInput& in,
                                            const std::optional<Idempotency>& idem) {
  return idempotent(
      db_, clock_, t, "POST /v2/waitlist", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO waitlist (business_id, location_id, customer_name, "
                             "customer_phone, party_size, estimated_wait_min, status, created_at) "
                             "VALUES ($1, $2, $3, $4, $5, $6, 'waiting', $7)",
                             {t.business_id, t.location_id, in.customer_name, in.customer_phone,
                              in.party_size, in.estimated_wait_min, clock_.now_iso()}));
        ZM_TRY(rows, c.query("SELECT * FROM waitlist WHERE id = $1", {id}));
        return Created{201, waitlist_json(rows, 0)};
      });
}

Result<json> FloorStore::update_waitlist_status(const Tenant& t, std::int64_t id,
                                                const std::string& status) {
  return in_tx<json>(db_, true, [&](Connection& c) -> Result<json> {
    ZM_TRY(upd, c.query("UPDATE waitlist SET status = $1 WHERE id = $2 AND business_id = $3 AND "
                        "location_id = $4 RETURNING id",
                        {status, id, t.business_id, t.location_id}));
    if (upd.empty()) return Error::not_found("Waitlist entry " + std::to_string(id) + " not found");
    ZM_TRY(rows, c.query("SELECT * FROM waitlist WHERE id = $1", {id}));
    return waitlist_json(rows, 0);
  });
}

}  // namespace zelmora::store
