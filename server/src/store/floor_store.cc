// Dining tables, reservations and the waitlist of an outlet.
#include "server/src/store/floor_store.h"

#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Reads by column name, so the query may return the columns in any order but has to include all of
// them; the callers select the whole row.
TableRow table_row(const Rows& r, std::size_t i) {
  TableRow t;
  t.id = r.i(i, "id");
  t.location_id = r.i(i, "location_id");
  t.table_number = r.s(i, "table_number");
  t.capacity = r.i(i, "capacity");
  t.area_id = r.i(i, "area_id");
  t.area_name = r.s(i, "area_name");
  t.status = r.s(i, "status");
  t.pos_x = r.d(i, "pos_x");
  t.pos_y = r.d(i, "pos_y");
  t.width = r.d(i, "width");
  t.height = r.d(i, "height");
  t.shape = r.s(i, "shape");
  t.current_order_id = opt_i(r, i, "current_order_id");
  t.guest_name = r.s(i, "guest_name");
  // NULL has to stay apart from text here: an empty optional means that nobody is seated.
  if (!r.is_null(i, "seated_at")) t.seated_at = r.s(i, "seated_at");
  return t;
}

// The outlet is part of the search, so a table of another outlet gives the same "not found" as an
// id that doesn't exist. Update, delete and reservations rely on this as their check that the
// table belongs to the caller.
Result<TableRow> load_table(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM dining_tables WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Table " + std::to_string(id) + " not found");
  return table_row(rows, 0);
}

ReservationRow reservation_row(const Rows& r, std::size_t i) {
  ReservationRow v;
  v.id = r.i(i, "id");
  v.business_id = r.i(i, "business_id");
  v.location_id = r.i(i, "location_id");
  v.table_id = opt_i(r, i, "table_id");
  v.customer_name = r.s(i, "customer_name");
  v.customer_phone = r.s(i, "customer_phone");
  v.customer_email = r.s(i, "customer_email");
  v.guest_count = r.i(i, "guest_count");
  v.reservation_time = r.s(i, "reservation_time");
  v.special_requests = r.s(i, "special_requests");
  v.status = r.s(i, "status");
  v.created_at = r.s(i, "created_at");
  return v;
}

// Filled by position: three numbers, then four texts, in the order in which WaitlistRow declares
// them. Swapping two fields of the same type there would still compile and would mix up the values
// here.
WaitlistRow waitlist_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"),
          r.i(i, "party_size"),
          r.i(i, "estimated_wait_min"),
          r.s(i, "customer_name"),
          r.s(i, "customer_phone"),
          r.s(i, "status"),
          r.s(i, "created_at")};
}

}  // namespace

Result<std::vector<TableRow>> FloorStore::tables(const Tenant& t) {
  return all_rows<TableRow>(db_,
                            "SELECT * FROM dining_tables WHERE business_id = $1 AND location_id = "
                            "$2 ORDER BY id",
                            {t.business_id, t.location_id}, table_row);
}

// The work is handed to idempotent together with the route name and the optional key. Numbering,
// insert and reading back use the one connection it passes in.
Result<Created> FloorStore::create_table(const Tenant& t, const TableInput& in,
                                         const std::optional<Idempotency>& idem,
                                         const Answer<TableRow>& answer) {
  return idempotent(db_, clock_, t, "POST /v2/tables", idem, [&](Connection& c) -> Result<Created> {
    std::string number = in.table_number;
    // Only the tables of this outlet are counted, so each outlet has its own numbering. An outlet
    // with six tables gets "T-7", without the leading zero of the sample tables.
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
    // The row is read back from the database before it goes to answer, so the reply shows what was
    // stored, including columns that the insert didn't set.
    return created(load_table(c, t, id), answer);
  });
}

// The edit works on a copy of the current values, so fields it leaves alone are written back
// unchanged. Reading, editing and writing share one transaction.
Result<TableRow> FloorStore::update_table(const Tenant& t, std::int64_t id,
                                          const Edit<TableInput>& edit) {
  return in_tx<TableRow>(db_, true, [&](Connection& c) -> Result<TableRow> {
    ZM_TRY(cur, load_table(c, t, id));
    // Filled by position in the order of TableInput: texts, whole numbers, then the geometry. The
    // order id, guest and seating time aren't part of it, so an edit can't set them directly.
    TableInput n{cur.table_number, cur.area_name, cur.status, cur.shape, cur.capacity,
                 cur.area_id,      cur.pos_x,     cur.pos_y,  cur.width, cur.height};
    // The edit can refuse the change. It runs before the first UPDATE, so a refusal leaves the
    // table as it was.
    ZM_CHECK(edit(n));
    ZM_CHECK(
        c.query("UPDATE dining_tables SET table_number = $1, capacity = $2, area_id = $3, "
                "area_name = $4, status = $5, pos_x = $6, pos_y = $7, width = $8, "
                "height = $9, shape = $10 WHERE id = $11 AND business_id = $12",
                {n.table_number, n.capacity, n.area_id, n.area_name, n.status, n.pos_x, n.pos_y,
                 n.width, n.height, n.shape, id, t.business_id}));
    // Orders at the table are touched only when its number changes; moving or resizing it leaves
    // them alone.
    if (n.table_number != cur.table_number) ZM_CHECK(touch_orders_at_table(c, t.business_id, id));
    // This looks at the new status, not at whether it changed. A vacant table must not keep an
    // order, a guest or a seating time, so each save as vacant clears all three; other statuses
    // leave them in place.
    if (n.status == "vacant") {
      ZM_CHECK(
          c.query("UPDATE dining_tables SET current_order_id = NULL, guest_name = NULL, "
                  "seated_at = NULL WHERE id = $1 AND business_id = $2",
                  {id, t.business_id}));
    }
    // Loaded again because cur was read before the updates.
    return load_table(c, t, id);
  });
}

Status FloorStore::delete_table(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Loading first gives "not found" for a missing table and confirms the outlet, which the
    // DELETE itself doesn't test.
    ZM_TRY(cur, load_table(c, t, id));
    // Deleting a table that still holds an order would leave the party without its place on the
    // floor, so the caller gets a conflict and has to free the table first.
    if (cur.current_order_id) {
      return Error::conflict("Table " + std::to_string(id) + " is seated with an open order");
    }
    ZM_CHECK(c.query("DELETE FROM dining_tables WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    ZM_CHECK(touch_orders_at_table(c, t.business_id, id));
    return ok_status();
  });
}

// Sorted by the time of the visit, not by when the booking was made; bookings for the same time
// keep the order of their ids.
Result<std::vector<ReservationRow>> FloorStore::reservations(const Tenant& t) {
  return all_rows<ReservationRow>(db_,
                                  "SELECT * FROM reservations WHERE business_id = $1 AND "
                                  "location_id = $2 ORDER BY reservation_time, id",
                                  {t.business_id, t.location_id}, reservation_row);
}

Result<Created> FloorStore::create_reservation(const Tenant& t, const ReservationInput& in,
                                               const std::optional<Idempotency>& idem,
                                               const Answer<ReservationRow>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/reservations", idem, [&](Connection& c) -> Result<Created> {
        // The loaded row is thrown away: the call is there only to refuse a table that is missing
        // or belongs to another outlet. A reservation without a table skips the check.
        if (in.table_id) ZM_CHECK(load_table(c, t, *in.table_id));
        // The status is fixed in the SQL text, as ReservationInput has no field for it: a new
        // reservation starts as confirmed.
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO reservations (business_id, location_id, table_id, "
                         "customer_name, customer_phone, customer_email, guest_count, "
                         "reservation_time, special_requests, status, created_at) VALUES ($1, $2, "
                         "$3, $4, $5, $6, $7, $8, $9, 'confirmed', $10)",
                         {t.business_id, t.location_id, opt(in.table_id), in.customer_name,
                          in.customer_phone, in.customer_email, in.guest_count, in.reservation_time,
                          in.special_requests, clock_.now_iso()}));
        // The id comes from the insert just above, so no tenant filter is needed to read the row.
        ZM_TRY(rows, c.query("SELECT * FROM reservations WHERE id = $1", {id}));
        return Created{201, answer(reservation_row(rows, 0))};
      });
}

// Parties that were notified, seated or cancelled drop out of this list but keep their rows. The
// longest-waiting party comes first, with the id deciding between equal times.
Result<std::vector<WaitlistRow>> FloorStore::waitlist(const Tenant& t) {
  return all_rows<WaitlistRow>(db_,
                               "SELECT * FROM waitlist WHERE business_id = $1 AND location_id = $2 "
                               "AND status = 'waiting' ORDER BY created_at, id",
                               {t.business_id, t.location_id}, waitlist_row);
}

Result<Created> FloorStore::add_to_waitlist(const Tenant& t, const WaitlistInput& in,
                                            const std::optional<Idempotency>& idem,
                                            const Answer<WaitlistRow>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/waitlist", idem, [&](Connection& c) -> Result<Created> {
        // Stored as 'waiting', the one status that the waitlist query returns, so the new party
        // shows up there at once.
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO waitlist (business_id, location_id, customer_name, "
                             "customer_phone, party_size, estimated_wait_min, status, created_at) "
                             "VALUES ($1, $2, $3, $4, $5, $6, 'waiting', $7)",
                             {t.business_id, t.location_id, in.customer_name, in.customer_phone,
                              in.party_size, in.estimated_wait_min, clock_.now_iso()}));
        ZM_TRY(rows, c.query("SELECT * FROM waitlist WHERE id = $1", {id}));
        return Created{201, answer(waitlist_row(rows, 0))};
      });
}

// The status is written as it comes, so the caller has to pass one of the values named in the
// header.
Result<WaitlistRow> FloorStore::update_waitlist_status(const Tenant& t, std::int64_t id,
                                                       const std::string& status) {
  return in_tx<WaitlistRow>(db_, true, [&](Connection& c) -> Result<WaitlistRow> {
    // RETURNING gives back a row only if one matched. An empty result therefore means a wrong id
    // or another outlet, without a separate lookup before the update.
    ZM_TRY(upd, c.query("UPDATE waitlist SET status = $1 WHERE id = $2 AND business_id = $3 AND "
                        "location_id = $4 RETURNING id",
                        {status, id, t.business_id, t.location_id}));
    if (upd.empty()) return Error::not_found("Waitlist entry " + std::to_string(id) + " not found");
    ZM_TRY(rows, c.query("SELECT * FROM waitlist WHERE id = $1", {id}));
    return waitlist_row(rows, 0);
  });
}

}  // namespace zelmora::store
