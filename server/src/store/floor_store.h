#pragma once
// The floor of an outlet: dining tables, reservations and the waitlist.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct TableInput {
  std::string table_number;  // "" on a create: numbered after the outlet's tables
  std::string area_name, status = "vacant", shape = "rect";
  std::int64_t capacity = 4, area_id = 1;
  double pos_x = 50, pos_y = 50, width = 100, height = 100;
};

struct ReservationInput {
  std::string customer_name, customer_phone, customer_email, reservation_time, special_requests;
  std::int64_t guest_count = 2;
  std::optional<std::int64_t> table_id;
};

struct WaitlistInput {
  std::string customer_name, customer_phone;
  std::int64_t party_size = 2, estimated_wait_min = 15;
};

struct TableRow {
  std::int64_t id = 0, location_id = 0, capacity = 0, area_id = 0;
  std::string table_number, area_name, status, shape;
  double pos_x = 0, pos_y = 0, width = 0, height = 0;
  std::optional<std::int64_t> current_order_id;
  std::string guest_name;                // "" when no guest is named
  std::optional<std::string> seated_at;  // ISO time, while a party sits there
};

struct ReservationRow {
  std::int64_t id = 0, business_id = 0, location_id = 0, guest_count = 0;
  std::optional<std::int64_t> table_id;
  std::string customer_name, customer_phone, customer_email, reservation_time, special_requests,
      status, created_at;
};

struct WaitlistRow {
  std::int64_t id = 0, party_size = 0, estimated_wait_min = 0;
  std::string customer_name, customer_phone, status, created_at;
};

class FloorStore {
 public:
  FloorStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  Result<std::vector<TableRow>> tables(const Tenant& t);
  // Creates answer with `answer` of the new row (stored with an idempotency key as it is).
  Result<Created> create_table(const Tenant& t, const TableInput& in,
                               const std::optional<Idempotency>& idem,
                               const Answer<TableRow>& answer);
  Result<TableRow> update_table(const Tenant& t, std::int64_t id, const Edit<TableInput>& edit);
  Status delete_table(const Tenant& t, std::int64_t id);
  Result<std::vector<ReservationRow>> reservations(const Tenant& t);
  Result<Created> create_reservation(const Tenant& t, const ReservationInput& in,
                                     const std::optional<Idempotency>& idem,
                                     const Answer<ReservationRow>& answer);
  Result<std::vector<WaitlistRow>> waitlist(const Tenant& t);
  Result<Created> add_to_waitlist(const Tenant& t, const WaitlistInput& in,
                                  const std::optional<Idempotency>& idem,
                                  const Answer<WaitlistRow>& answer);
  // `status` is one of waiting, notified, seated, cancelled, no_show.
  Result<WaitlistRow> update_waitlist_status(const Tenant& t, std::int64_t id,
                                             const std::string& status);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
