/*
 * Reads and writes outlets as rows of `locations`, along with the two identity fields kept on the
 * `businesses` row. Creating and updating follow one path: lock the business row, settle the
 * outlet's code, write the whole set of fields through one shared UPDATE, then read the row back
 * so that the answer shows what is stored. Setting the identity takes another path, with one
 * UPDATE for each given member and no code check, as it cannot change the code.
 */
#include "server/src/store/outlet_store.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Columns are looked up by name, so a query mapped through here must return each of them; the
// callers use SELECT * for that.
Outlet outlet_row(const Rows& r, std::size_t i) {
  Outlet o;
  o.id = r.i(i, "id");
  OutletInput& f = o.fields;
  f.code = r.s(i, "code");
  f.name = r.s(i, "name");
  f.address_line1 = r.s(i, "address_line1");
  f.city = r.s(i, "city");
  f.state = r.s(i, "state");
  f.state_code = r.s(i, "state_code");
  f.postal_code = r.s(i, "postal_code");
  f.phone = r.s(i, "phone");
  f.gstin = r.s(i, "gstin");
  f.fssai_number = r.s(i, "fssai_number");
  f.timezone = r.s(i, "timezone");
  f.status = r.s(i, "status");
  f.day_cutoff_hour = r.i(i, "day_cutoff_hour");
  return o;
}

// The business is part of the lookup, so another business's outlet gives the same not-found error
// as an id that does not exist.
Result<Outlet> load_outlet(Connection& c, std::int64_t business_id, std::int64_t id,
                           bool lock = false) {
  ZM_TRY(rows, c.query("SELECT * FROM locations WHERE id = $1 AND business_id = $2" +
                           std::string(lock ? for_update(c) : ""),
                       {id, business_id}));
  if (rows.empty()) return Error::not_found("Outlet " + std::to_string(id) + " not found");
  return outlet_row(rows, 0);
}

// 409 when an outlet of the business other than `id` has the code.
Status check_code_free(Connection& c, std::int64_t business_id, const std::string& code,
                       std::int64_t id) {
  // Leaving out `id` itself lets an update keep its own code, and lets a create run this check
  // after its row is already in the table.
  ZM_TRY(taken,
         c.query("SELECT id FROM locations WHERE business_id = $1 AND code = $2 AND id <> $3",
                 {business_id, code, id}));
  if (!taken.empty()) return Error::conflict("code: another outlet already has code " + code);
  return ok_status();
}

// Replaces every listed column, so `f` must be a complete set of fields: a member left at its
// default overwrites the stored value. An id that matches no row is not reported, so callers
// insert or load the row first.
Status write_outlet(Connection& c, std::int64_t business_id, std::int64_t id,
                    const OutletInput& f) {
  ZM_CHECK(c.query(
      "UPDATE locations SET code = $1, name = $2, address_line1 = $3, city = $4, state = $5, "
      "state_code = $6, postal_code = $7, phone = $8, gstin = $9, fssai_number = $10, "
      "timezone = $11, status = $12, day_cutoff_hour = $13 WHERE id = $14 AND business_id = $15",
      {f.code, f.name, f.address_line1, f.city, f.state, f.state_code, f.postal_code, f.phone,
       f.gstin, f.fssai_number, f.timezone, f.status, f.day_cutoff_hour, id, business_id}));
  return ok_status();
}

}  // namespace

Status OutletStore::set_identity(std::int64_t business_id, std::int64_t location_id,
                                 const OutletIdentity& id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // This check has to come first: the outlet updates below filter by id alone, and the business
    // must not change on behalf of an outlet that is not its own.
    ZM_TRY(found, c.query("SELECT id FROM locations WHERE id = $1 AND business_id = $2",
                          {location_id, business_id}));
    if (found.empty())
      return Error::not_found("Outlet " + std::to_string(location_id) + " not found");
    // Column names are constants of this file; only the values are bound.
    const std::pair<const char*, const std::optional<std::string>*> kBusiness[] = {
        {"legal_name", &id.legal_name}, {"phone", &id.business_phone}};
    // Both tables have a `phone` column: `business_phone` goes to the business, `phone` to the
    // outlet.
    const std::pair<const char*, const std::optional<std::string>*> kOutlet[] = {
        {"name", &id.outlet_name},
        {"address_line1", &id.address_line1},
        {"city", &id.city},
        {"state", &id.state},
        {"state_code", &id.state_code},
        {"postal_code", &id.postal_code},
        {"gstin", &id.gstin},
        {"fssai_number", &id.fssai_number},
        {"phone", &id.phone},
        {"timezone", &id.timezone}};
    for (const auto& [column, value] : kBusiness) {
      if (!*value) continue;
      ZM_CHECK(c.query(std::string("UPDATE businesses SET ") + column + " = $1 WHERE id = $2",
                       {**value, business_id}));
    }
    for (const auto& [column, value] : kOutlet) {
      // Only presence is tested, so a given empty string is written and blanks the column.
      if (!*value) continue;
      ZM_CHECK(c.query(std::string("UPDATE locations SET ") + column + " = $1 WHERE id = $2",
                       {**value, location_id}));
    }
    // Kept apart from the table above because it is a number; a given 0 is written too.
    if (id.day_cutoff_hour) {
      ZM_CHECK(c.query("UPDATE locations SET day_cutoff_hour = $1 WHERE id = $2",
                       {*id.day_cutoff_hour, location_id}));
    }
    return ok_status();
  });
}

Result<std::vector<Outlet>> OutletStore::outlets(std::int64_t business_id) {
  return all_rows<Outlet>(db_, "SELECT * FROM locations WHERE business_id = $1 ORDER BY id",
                          {business_id}, outlet_row);
}

Result<Outlet> OutletStore::outlet(std::int64_t business_id, std::int64_t id) {
  return in_tx<Outlet>(db_, false, [&](Connection& c) { return load_outlet(c, business_id, id); });
}

Result<Created> OutletStore::create_outlet(const Tenant& t, const OutletInput& in,
                                           const std::optional<Idempotency>& idem,
                                           const Answer<Outlet>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/outlets", idem, [&](Connection& c) -> Result<Created> {
        // Serialises creates of one business, so two at once cannot take one code.
        ZM_CHECK(c.query("SELECT id FROM businesses WHERE id = $1" + std::string(for_update(c)),
                         {t.business_id}));
        // The row goes in with a blank code because the default code needs the new id.
        // write_outlet fills the other blanks below, while country, currency and tax jurisdiction
        // are set only here.
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO locations (business_id, name, code, address_line1, city, "
                         "state, country, postal_code, currency, tax_jurisdiction) VALUES ($1, $2, "
                         "'', '', '', '', 'India', '', 'INR', 'IN_GST')",
                         {t.business_id, in.name}));
        OutletInput f = in;
        // Pads the id to at least four digits: 7 gives LOC-0007 and 12345 gives LOC-12345, uncut.
        if (f.code.empty()) {
          char code[32];
          std::snprintf(code, sizeof code, "LOC-%04lld", static_cast<long long>(id));
          f.code = code;
        }
        // A generated code is checked as well, since another outlet may have been given the same
        // text by hand.
        ZM_CHECK(check_code_free(c, t.business_id, f.code, id));
        ZM_CHECK(write_outlet(c, t.business_id, id, f));
        return created(load_outlet(c, t.business_id, id), answer);
      });
}

Result<Outlet> OutletStore::update_outlet(std::int64_t business_id, std::int64_t id,
                                          const Edit<OutletInput>& edit) {
  return in_tx<Outlet>(db_, true, [&](Connection& c) -> Result<Outlet> {
    // The same lock as in create_outlet, so an update and a create cannot both take one code.
    ZM_CHECK(c.query("SELECT id FROM businesses WHERE id = $1" + std::string(for_update(c)),
                     {business_id}));
    // write_outlet stores all the fields, so the row is read with the lock to keep a change made
    // in between from being overwritten with old values.
    ZM_TRY(cur, load_outlet(c, business_id, id, true));
    OutletInput next = cur.fields;
    // The edit works on a copy, so when it refuses, nothing has been written.
    ZM_CHECK(edit(next));
    ZM_CHECK(check_code_free(c, business_id, next.code, id));
    ZM_CHECK(write_outlet(c, business_id, id, next));
    return load_outlet(c, business_id, id);
  });
}

}  // namespace zelmora::store
