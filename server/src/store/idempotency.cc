/*
 * Looks up a stored answer, runs the create and stores its answer, all in one transaction on the
 * same connection. The new rows and the key are therefore kept or dropped together. Two requests
 * racing on one key are settled by the table's unique constraint: the loser starts over and finds
 * the winner's row.
 */
#include "server/src/store/idempotency.h"

#include "server/src/store/sql_util.h"

namespace zelmora::store {

Result<Created> idempotent(Database& db, const domain::Clock& clock, const Tenant& t,
                           const std::string& scope, const std::optional<Idempotency>& idem,
                           const std::function<Result<Created>(Connection&)>& create) {
  // Without a key there is nothing to look up or store, so a resend creates again.
  if (!idem) return in_tx<Created>(db, true, create);
  for (int attempt = 0;; ++attempt) {
    auto r = in_tx<Created>(db, true, [&](Connection& c) -> Result<Created> {
      // Outlet and user 0: a key stored before keys were scoped, which any of them may resend.
      ZM_TRY(seen, c.query("SELECT request_hash, status_code, response_json FROM "
                           "idempotency_keys WHERE business_id = $1 AND scope = $2 AND "
                           "idem_key = $3 AND location_id IN ($4, 0) AND user_id IN ($5, 0) "
                           "ORDER BY location_id DESC LIMIT 1",
                           {t.business_id, scope, idem->key, t.location_id, idem->user_id}));
      // A hit returns before `create` runs, so a repeat writes nothing.
      if (!seen.empty()) {
        if (seen.s(0, "request_hash") != idem->request_hash) {
          return Error::conflict("Idempotency-Key was already used for a different request");
        }
        return Created::from_text(static_cast<int>(seen.i(0, "status_code")),
                                  seen.s(0, "response_json"), true);
      }
      // An error from `create` leaves here before the insert, so a failed request does not use up
      // its key.
      ZM_TRY(created, create(c));
      ZM_CHECK(
          c.query("INSERT INTO idempotency_keys (business_id, scope, idem_key, location_id, "
                  "user_id, request_hash, status_code, response_json, created_at) VALUES "
                  "($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                  {t.business_id, scope, idem->key, t.location_id, idem->user_id,
                   idem->request_hash, static_cast<std::int64_t>(created.status),
                   created.text ? *created.text : created.data.dump(), clock.now_iso()}));
      return created;
    });
    // A concurrent request with the same key won the race: answer what it stored.
    if (!r && r.error().unique_violation && attempt == 0) continue;
    // A second unique violation is returned as the error, so `create` runs at most twice.
    return r;
  }
}

}  // namespace zelmora::store
