/*
 * Keeps an outlet's printers, weekly opening hours and licence documents in three SQL tables, and
 * turns their rows into plain values. Single printers and documents are found through one load
 * helper each, which matches id, business and location together. Updates and deletes start with
 * that load, so a row of another outlet is refused before anything is written. Creates and updates
 * end with it, so the caller gets the row as it was stored. Lists of names and of opening slots
 * are kept as JSON text, written and read back by the small helpers at the top.
 */
#include "server/src/store/outlet_setup_store.h"

#include "server/src/store/idempotency.h"
#include "server/src/store/sql_util.h"

namespace zelmora::store {

namespace {

// Reads back what list_json wrote. An element that is not a string is dropped rather than failing
// the whole row: ["bill", 3] gives just "bill".
std::vector<std::string> text_list(const std::string& stored) {
  std::vector<std::string> out;
  for (const auto& v : parse_or(stored, json::array())) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

Printer printer_row(const Rows& r, std::size_t i) {
  Printer p;
  p.id = r.i(i, "id");
  // A reference, so the assignments below fill p itself and not a copy of its settings.
  PrinterInput& f = p.fields;
  f.name = r.s(i, "name");
  f.connection = r.s(i, "connection");
  f.address = r.s(i, "address");
  f.port = r.i(i, "port");
  f.device = r.s(i, "device");
  f.queue = r.s(i, "queue");
  f.paper_mm = r.i(i, "paper_mm");
  f.prints = text_list(r.s(i, "prints_json"));
  f.stations = text_list(r.s(i, "stations_json"));
  f.backup_printer_id = opt_i(r, i, "backup_printer_id");
  p.created_at = r.s(i, "created_at");
  return p;
}

// The id alone is not enough: a printer of another outlet gives the same not-found answer as an id
// that does not exist.
Result<Printer> load_printer(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM printers WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Printer " + std::to_string(id) + " not found");
  return printer_row(rows, 0);
}

// The backup, when one is named, is another printer of the outlet.
Status check_backup(Connection& c, const Tenant& t, const PrinterInput& in, std::int64_t self) {
  // Having no backup is valid, so there is nothing to look up.
  if (!in.backup_printer_id) return ok_status();
  std::int64_t backup = *in.backup_printer_id;
  // The query below would find the printer's own row and accept it, so this case has to be caught
  // first: printer 4 naming 4 stops here. On a create the row has no id yet and self is 0.
  if (backup == self) return Error::invalid("backup_printer_id: a printer cannot back up itself");
  ZM_TRY(rows, c.query("SELECT id FROM printers WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {backup, t.business_id, t.location_id}));
  if (rows.empty()) {
    return Error::invalid("backup_printer_id: is not another printer of this outlet");
  }
  return ok_status();
}

// The whole vector becomes one JSON array; an empty one is stored as [], which text_list reads
// back as an empty list.
std::string list_json(const std::vector<std::string>& v) { return json(v).dump(); }

// The braces fill Document and its DocumentInput by position. The four inner values are all
// strings, so a changed member order in the header would still compile and put them in the wrong
// fields.
Document document_row(const Rows& r, std::size_t i) {
  return {r.i(i, "id"),
          {r.s(i, "doc_type"), r.s(i, "doc_number"), r.s(i, "issue_date"), r.s(i, "expiry_date")},
          r.s(i, "created_at")};
}

Result<Document> load_document(Connection& c, const Tenant& t, std::int64_t id) {
  ZM_TRY(rows, c.query("SELECT * FROM compliance_documents WHERE id = $1 AND business_id = $2 AND "
                       "location_id = $3",
                       {id, t.business_id, t.location_id}));
  if (rows.empty()) return Error::not_found("Document " + std::to_string(id) + " not found");
  return document_row(rows, 0);
}

// Each slot becomes a pair, open then close: slots 600 to 900 and 1080 to 1320 give
// [[600,900],[1080,1320]]. day_row relies on this order.
json slots_json(const domain::DayHours& day) {
  json out = json::array();
  for (const auto& s : day.slots) out.push_back({s.open, s.close});
  return out;
}

domain::DayHours day_row(const Rows& r, std::size_t i) {
  domain::DayHours day;
  day.closed = r.i(i, "closed") != 0;
  for (const auto& s : parse_or(r.s(i, "slots_json"), json::array())) {
    // The array and size tests come before s[0] and s[1] are touched. An entry of another shape is
    // skipped and the rest of the day kept: [[600,900],[5]] gives one slot.
    if (s.is_array() && s.size() == 2 && s[0].is_number_integer() && s[1].is_number_integer()) {
      day.slots.push_back({s[0].get<int>(), s[1].get<int>()});
    }
  }
  return day;
}

}  // namespace

// ---- printers

Result<std::vector<Printer>> OutletSetupStore::printers(const Tenant& t) {
  return all_rows<Printer>(
      db_, "SELECT * FROM printers WHERE business_id = $1 AND location_id = $2 ORDER BY id",
      {t.business_id, t.location_id}, printer_row);
}

// The flag is false for the reads in this class and true for the transactions that change rows.
Result<Printer> OutletSetupStore::printer(const Tenant& t, std::int64_t id) {
  return in_tx<Printer>(db_, false, [&](Connection& c) { return load_printer(c, t, id); });
}

Result<Created> OutletSetupStore::create_printer(const Tenant& t, const PrinterInput& in,
                                                 const std::optional<Idempotency>& idem,
                                                 const Answer<Printer>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/printers", idem, [&](Connection& c) -> Result<Created> {
        ZM_CHECK(check_backup(c, t, in, 0));
        ZM_TRY(id,
               insert_id(c,
                         "INSERT INTO printers (business_id, location_id, name, connection, "
                         "address, port, device, queue, paper_mm, prints_json, stations_json, "
                         "backup_printer_id, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, "
                         "$9, $10, $11, $12, $13)",
                         {t.business_id, t.location_id, in.name, in.connection, in.address, in.port,
                          in.device, in.queue, in.paper_mm, list_json(in.prints),
                          list_json(in.stations), opt(in.backup_printer_id), clock_.now_iso()}));
        // Read back on the same connection, so the answer is built from the new row, with its id
        // and created_at.
        return created(load_printer(c, t, id), answer);
      });
}

Result<Printer> OutletSetupStore::update_printer(const Tenant& t, std::int64_t id,
                                                 const Edit<PrinterInput>& edit) {
  return in_tx<Printer>(db_, true, [&](Connection& c) -> Result<Printer> {
    ZM_TRY(cur, load_printer(c, t, id));
    // The edit works on a copy of the stored settings, so a member it leaves alone is written back
    // with its old value. It runs before check_backup because it may change the backup.
    PrinterInput next = cur.fields;
    ZM_CHECK(edit(next));
    ZM_CHECK(check_backup(c, t, next, id));
    // The location is not repeated in the WHERE clause; load_printer has already tied this id to
    // the outlet. created_at is not in the list and keeps its value.
    ZM_CHECK(
        c.query("UPDATE printers SET name = $1, connection = $2, address = $3, port = $4, "
                "device = $5, queue = $6, paper_mm = $7, prints_json = $8, stations_json = "
                "$9, backup_printer_id = $10 WHERE id = $11 AND business_id = $12",
                {next.name, next.connection, next.address, next.port, next.device, next.queue,
                 next.paper_mm, list_json(next.prints), list_json(next.stations),
                 opt(next.backup_printer_id), id, t.business_id}));
    return load_printer(c, t, id);
  });
}

Status OutletSetupStore::delete_printer(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // A DELETE that matches no row is no error in SQL, so this load is what reports an unknown id.
    ZM_CHECK(load_printer(c, t, id));
    // A printer still naming the deleted one would fail check_backup on its next update, even if
    // that only changed its name.
    ZM_CHECK(
        c.query("UPDATE printers SET backup_printer_id = NULL WHERE business_id = $1 AND "
                "backup_printer_id = $2",
                {t.business_id, id}));
    ZM_CHECK(
        c.query("DELETE FROM printers WHERE id = $1 AND business_id = $2", {id, t.business_id}));
    return ok_status();
  });
}

// ---- hours

Result<StoredWeek> OutletSetupStore::hours(const Tenant& t) {
  return in_tx<StoredWeek>(db_, false, [&](Connection& c) -> Result<StoredWeek> {
    ZM_TRY(rows, c.query("SELECT * FROM operating_hours WHERE business_id = $1 AND "
                         "location_id = $2",
                         {t.business_id, t.location_id}));
    // Every day starts as nullopt, so a weekday without a row stays distinct from one stored as
    // closed.
    StoredWeek week(std::size(domain::kWeekdays));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::int64_t d = rows.i(i, "weekday");
      // The stored number is used as an index, so one outside the week is skipped: with seven
      // days, 0 to 6 are taken and 7 is not.
      if (d >= 0 && d < static_cast<std::int64_t>(week.size())) week[d] = day_row(rows, i);
    }
    return week;
  });
}

Status OutletSetupStore::set_hours(const Tenant& t, const std::vector<domain::DayHours>& week) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // The old rows go first and the new ones follow in the same transaction, so the week is
    // replaced as a unit. A day beyond the end of the given vector is left without a row.
    ZM_CHECK(c.query("DELETE FROM operating_hours WHERE business_id = $1 AND location_id = $2",
                     {t.business_id, t.location_id}));
    for (std::size_t d = 0; d < week.size(); ++d) {
      // The position in the vector is the weekday number that hours() uses as its index. The slots
      // are stored even for a closed day.
      ZM_CHECK(
          c.query("INSERT INTO operating_hours (business_id, location_id, weekday, closed, "
                  "slots_json) VALUES ($1, $2, $3, $4, $5)",
                  {t.business_id, t.location_id, static_cast<std::int64_t>(d),
                   static_cast<std::int64_t>(week[d].closed ? 1 : 0), slots_json(week[d]).dump()}));
    }
    return ok_status();
  });
}

// ---- documents

Result<std::vector<Document>> OutletSetupStore::documents(const Tenant& t) {
  // Dates written as YYYY-MM-DD sort by calendar even as text; the id settles the order of
  // documents expiring on the same day.
  return all_rows<Document>(db_,
                            "SELECT * FROM compliance_documents WHERE business_id = $1 AND "
                            "location_id = $2 ORDER BY expiry_date, id",
                            {t.business_id, t.location_id}, document_row);
}

Result<Document> OutletSetupStore::document(const Tenant& t, std::int64_t id) {
  return in_tx<Document>(db_, false, [&](Connection& c) { return load_document(c, t, id); });
}

Result<Created> OutletSetupStore::create_document(const Tenant& t, const DocumentInput& in,
                                                  const std::optional<Idempotency>& idem,
                                                  const Answer<Document>& answer) {
  return idempotent(
      db_, clock_, t, "POST /v2/compliance/documents", idem, [&](Connection& c) -> Result<Created> {
        ZM_TRY(id, insert_id(c,
                             "INSERT INTO compliance_documents (business_id, location_id, "
                             "doc_type, doc_number, issue_date, expiry_date, created_at) VALUES "
                             "($1, $2, $3, $4, $5, $6, $7)",
                             {t.business_id, t.location_id, in.doc_type, in.doc_number,
                              in.issue_date, in.expiry_date, clock_.now_iso()}));
        return created(load_document(c, t, id), answer);
      });
}

Result<Document> OutletSetupStore::update_document(const Tenant& t, std::int64_t id,
                                                   const Edit<DocumentInput>& edit) {
  return in_tx<Document>(db_, true, [&](Connection& c) -> Result<Document> {
    ZM_TRY(cur, load_document(c, t, id));
    // As with printers, the edit changes a full copy and the UPDATE writes all four fields; if the
    // edit refuses, the UPDATE is not reached.
    DocumentInput next = cur.fields;
    ZM_CHECK(edit(next));
    ZM_CHECK(c.query(
        "UPDATE compliance_documents SET doc_type = $1, doc_number = $2, issue_date = "
        "$3, expiry_date = $4 WHERE id = $5 AND business_id = $6",
        {next.doc_type, next.doc_number, next.issue_date, next.expiry_date, id, t.business_id}));
    return load_document(c, t, id);
  });
}

Status OutletSetupStore::delete_document(const Tenant& t, std::int64_t id) {
  return db_.transact(true, [&](Connection& c) -> Status {
    // Gives the not-found answer, and checks the location that the DELETE below does not name.
    ZM_CHECK(load_document(c, t, id));
    ZM_CHECK(c.query("DELETE FROM compliance_documents WHERE id = $1 AND business_id = $2",
                     {id, t.business_id}));
    return ok_status();
  });
}

}  // namespace zelmora::store
