#pragma once
// Cash register shifts of an outlet: one open shift per register (terminal) with its opening
// float, cash drops and pay-outs, and the close with a count of the drawer. A shift's figures
// come from the payments and refunds taken at its register; a closed shift keeps the
// figures it was closed with and is never changed again. Rows come back as values; the answers'
// JSON is written by the API.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/src/domain/clock.h"
#include "server/src/domain/shift_rules.h"
#include "server/src/store/database.h"
#include "server/src/store/store_types.h"

namespace zelmora::store {

struct ShiftOpenInput {
  std::string register_name, notes;
  std::int64_t opening_float = 0;  // paise
};
struct CashMovementInput {
  std::string kind, reason;  // kind: "drop" or "payout"
  std::int64_t amount = 0;   // paise
};
struct ShiftCloseInput {
  domain::DrawerCount count;
  std::string notes;
};

struct CashMovement {
  std::int64_t id = 0, amount = 0;
  std::string kind, reason, staff_name, created_at;
};
// One tender's takings in the shift: payments taken and refunds given (a positive amount).
struct TenderTotal {
  std::string method;
  std::int64_t payments = 0, sales = 0, refunds = 0;  // payments: how many were taken
};
struct ShiftFigures {
  domain::CashFlow cash;
  std::int64_t expected_cash = 0;
  std::vector<TenderTotal> tenders;  // cash, upi, card first, then any other method
};
struct Shift {
  std::int64_t id = 0, opening_float = 0;
  std::string register_name, status, notes, opened_by, opened_at;
  std::string closed_by, closed_at, close_notes;  // empty while open
  std::optional<std::int64_t> counted, variance;  // set once closed
  domain::DrawerCount count;
  std::vector<CashMovement> movements;  // oldest first
  ShiftFigures figures;                 // now while open; as closed once closed
};

// The register shift a payment or refund of the outlet is counted in: the one `named`, which must
// be an open shift of this outlet (400 for a shift that is not the outlet's, 409 once closed);
// with none named, the outlet's only open shift, or none when no shift is open; several open and
// none named is a 409 with `choose`. Locks the shift's row, so that a close running at the same
// time either counts the payment or refuses it.
Result<std::optional<std::int64_t>> register_shift_of(Connection& c, const Tenant& t,
                                                      const std::optional<std::int64_t>& named,
                                                      const std::string& choose);

class ShiftStore {
 public:
  ShiftStore(Database& db, const domain::Clock& clock) : db_(db), clock_(clock) {}

  // The outlet's shifts, open ones first, then the newest closed (at most 100 in all).
  Result<std::vector<Shift>> shifts(const Tenant& t);
  Result<Shift> shift(const Tenant& t, std::int64_t id);
  // The outlet's open shifts (one per register), the latest opened first.
  Result<std::vector<Shift>> open_shifts(const Tenant& t);
  // 201 with the new shift. 409 when the register already has an open shift.
  Result<Created> open(const Tenant& t, const ActingStaff& by, const ShiftOpenInput& in,
                       const std::optional<Idempotency>& idem, const Answer<Shift>& answer);
  // 201 with the shift after the movement. 409 for a closed shift or more than the drawer should
  // hold. A drop goes into the manager audit trail.
  Result<Created> add_movement(const Tenant& t, const ActingStaff& by, std::int64_t id,
                               const CashMovementInput& in, const std::optional<Idempotency>& idem,
                               const Answer<Shift>& answer);
  // The shift closed with its count: its figures are frozen with the expected cash and the
  // variance, and the close goes into the manager audit trail. 409 when already closed.
  Result<Shift> close(const Tenant& t, const ActingStaff& by, std::int64_t id,
                      const ShiftCloseInput& in);

 private:
  Database& db_;
  const domain::Clock& clock_;
};

}  // namespace zelmora::store
