#pragma once
// What an outlet is set up with: its receipt and kitchen printers, its weekly opening hours and
// its licence documents. Every row belongs to one outlet of one business; rows come back as
// values and the answers' JSON is written by the API.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/outlet_rules.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

// A printer's settings as the caller checked them; only the members of its connection are kept
// (address and port for "network", device for "usb", queue for "queue").
struct PrinterInput {
  std::string name, connection = "network", address, device, queue;
  std::int64_t port = 9100, paper_mm = 80;
  std::vector<std::string> prints{"bill"}, stations;
  std::optional<std::int64_t> backup_printer_id;
};
struct Printer {
  std::int64_t id = 0;
  PrinterInput fields;
  std::string created_at;
};

struct DocumentInput {
  std::string doc_type, doc_number, issue_date, expiry_date;  // dates "YYYY-MM-DD"; issue optional
};
struct Document {
  std::int64_t id = 0;
  DocumentInput fields;
  std::string created_at;
};

// The seven days Monday first; a day never set is nullopt.
using StoredWeek = std::vector<std::optional<domain::DayHours>>;

class OutletSetupStore {
 public:
  OutletSetupStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The outlet's printers in id order.
  Result<std::vector<Printer>> printers(const Tenant& t);
  Result<Printer> printer(const Tenant& t, std::int64_t id);
  // A backup printer must be another printer of the same outlet (400 otherwise).
  Result<Created> create_printer(const Tenant& t, const PrinterInput& in,
                                 const std::optional<Idempotency>& idem,
                                 const Answer<Printer>& answer);
  Result<Printer> update_printer(const Tenant& t, std::int64_t id, const Edit<PrinterInput>& edit);
  // Printers that fell back on it are left without a backup.
  Status delete_printer(const Tenant& t, std::int64_t id);

  Result<StoredWeek> hours(const Tenant& t);
  // Replaces the outlet's week (seven days, Monday first, checked by the caller).
  Status set_hours(const Tenant& t, const std::vector<domain::DayHours>& week);

  // The outlet's documents by expiry date, soonest first.
  Result<std::vector<Document>> documents(const Tenant& t);
  Result<Document> document(const Tenant& t, std::int64_t id);
  Result<Created> create_document(const Tenant& t, const DocumentInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Answer<Document>& answer);
  Result<Document> update_document(const Tenant& t, std::int64_t id,
                                   const Edit<DocumentInput>& edit);
  Status delete_document(const Tenant& t, std::int64_t id);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
