#pragma once
// Types shared by the family stores. Every store method takes the tenant it acts for and filters
// every statement by its business.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "server/src/domain/idempotency.h"
#include "server/src/domain/result.h"
#include "server/src/domain/tenant.h"

namespace zelmora::store {

using nlohmann::json;

using domain::Idempotency;
using domain::Tenant;

// The staff member a write is done by, as the session names them: what orders, payments and the
// audit trail record. `role` is a code of domain/permissions.h.
struct ActingStaff {
  std::int64_t staff_id = 0;
  std::string name, role;
};

struct Created {
  Created() = default;
  Created(int s, json d, bool was_replayed = false)
      : status(s), data(std::move(d)), replayed(was_replayed) {}
  // An answer already written as JSON text, sent without building a tree.
  static Created from_text(int s, std::string json_text, bool was_replayed = false) {
    Created c(s, json(), was_replayed);
    c.text = std::make_shared<const std::string>(std::move(json_text));
    return c;
  }
  int status = 201;
  json data;
  bool replayed = false;
  std::shared_ptr<const std::string> text;  // when set, the answer in place of `data`
};

// Applies the changes of an update to the current values of a row; an error refuses the update
// and nothing is written. Called inside the store's transaction, so it must not call the store.
template <typename T>
using Edit = std::function<Status(T&)>;

// The answer to a create, written from the new row by the interface: the store keeps it with the
// idempotency key that made the row, inside the same transaction.
template <typename Row>
using Answer = std::function<json(const Row&)>;

// The same, for answers written as JSON text (kept and sent byte for byte as written).
template <typename Row>
using TextAnswer = std::function<std::string(const Row&)>;

// A fresh row's answer as a 201 create.
template <typename Row>
Result<Created> created(Result<Row> r, const Answer<Row>& answer) {
  if (!r) return r.error();
  return Created{201, answer(r.value())};
}

}  // namespace zelmora::store
