#pragma once
// The store of record: every read and write of tenant data, over either SQL dialect. Every
// method takes the tenant it acts for and filters every statement by its business.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/idempotency.h"
#include "server/src/domain/result.h"
#include "server/src/domain/tenant.h"
#include "server/src/store/database.h"

namespace zelmora::store {

using nlohmann::json;

using domain::Idempotency;
using domain::Tenant;

struct NewWorkspace {
  std::string slug, business_name, admin_email, password_hash;
};
struct Workspace {
  std::int64_t business_id = 0, location_id = 0, user_id = 0;
};

struct LoginUser {
  std::int64_t id = 0, business_id = 0;
  std::string password_hash;
};

struct SessionInfo {
  std::int64_t user_id = 0, business_id = 0;
  std::vector<std::int64_t> location_ids;  // the business's outlets, in id order
};

struct OrderLineInput {
  std::int64_t menu_item_id = 0;
  std::optional<std::int64_t> variant_id;
  std::int64_t quantity = 1;
  double unit_price = 0;
  double addons_total = 0;  // per unit
  json addons = json::array();
  std::string notes;
};

struct OrderInput {
  std::string customer_name, customer_phone, customer_email, order_type, notes, delivery_address;
  std::optional<std::int64_t> table_id;
  std::int64_t guest_count = 2;
  std::optional<double> subtotal;  // as the till computed it, add-ons included
  double discount = 0, charge = 0;
  std::vector<OrderLineInput> lines;
};

struct PaymentInput {
  std::int64_t order_id = 0;
  std::string method, transaction_reference, card_last4;
  double amount = 0;
  std::optional<double> cash_tendered, change_amount;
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

// A fresh row's answer as a 201 create.
inline Result<Created> created(Result<json> r) {
  if (!r) return r.error();
  return Created{201, std::move(r.value())};
}

class Store {
 public:
  explicit Store(std::unique_ptr<Database> db);
  ~Store();
  Database& database() { return *db_; }

  // Workspaces and sessions.
  Result<Workspace> create_workspace(const NewWorkspace& w);
  Result<std::optional<std::int64_t>> business_for_host_name(const std::string& slug_or_host);
  Result<std::optional<std::int64_t>> business_by_slug(const std::string& slug);
  Result<std::optional<LoginUser>> user_by_email(const std::string& email);
  Status add_session(const std::string& token_hash, std::int64_t user_id, std::int64_t business_id,
                     const std::string& expires_at);
  // The live session of a token with its business's outlets (one query: every request asks).
  Result<std::optional<SessionInfo>> live_session(const std::string& token_hash);
  Status revoke_session(const std::string& token_hash);
  Result<json> login_profile(std::int64_t user_id);
  Status seed_demo(std::int64_t business_id);

  // Menu.
  Result<json> menu_tree(const Tenant& t);
  Result<Created> create_category(const Tenant& t, const json& body,
                                  const std::optional<Idempotency>& idem);
  Result<json> update_category(const Tenant& t, std::int64_t id, const json& body);
  Status delete_category(const Tenant& t, std::int64_t id);
  Result<json> menu_item(const Tenant& t, std::int64_t id);
  Result<Created> create_menu_item(const Tenant& t, const json& body,
                                   const std::optional<Idempotency>& idem);
  Result<json> update_menu_item(const Tenant& t, std::int64_t id, const json& body);
  Status delete_menu_item(const Tenant& t, std::int64_t id);

  // Tables, reservations, waitlist (of the tenant's outlet).
  Result<json> tables(const Tenant& t);
  Result<Created> create_table(const Tenant& t, const json& body,
                               const std::optional<Idempotency>& idem);
  Result<json> update_table(const Tenant& t, std::int64_t id, const json& body);
  Status delete_table(const Tenant& t, std::int64_t id);
  Result<json> reservations(const Tenant& t);
  Result<Created> create_reservation(const Tenant& t, const json& body,
                                     const std::optional<Idempotency>& idem);
  Result<json> waitlist(const Tenant& t);
  Result<Created> add_to_waitlist(const Tenant& t, const json& body,
                                  const std::optional<Idempotency>& idem);
  Result<json> update_waitlist_status(const Tenant& t, std::int64_t id, const std::string& status);

  // Customers and loyalty (of the business).
  Result<json> customers(const Tenant& t);
  Result<json> customer(const Tenant& t, std::int64_t id);
  Result<Created> save_customer(const Tenant& t, const json& body,
                                const std::optional<Idempotency>& idem);
  Result<json> update_customer(const Tenant& t, std::int64_t id, const json& body);
  Result<json> loyalty(const Tenant& t, std::int64_t customer_id);

  // Orders, payments, kitchen.
  // The outlet's orders of the last `days` days, newest first, as JSON text.
  // The answer is shared with later readers of the same unchanged window.
  Result<std::shared_ptr<const std::string>> recent_orders(const Tenant& t, int days);
  // {"order": …} with its items, invoices, payments and kitchen tickets, as JSON text.
  Result<std::string> order_detail(const Tenant& t, std::int64_t id);
  Result<Created> create_order(const Tenant& t, const OrderInput& in,
                               const std::optional<Idempotency>& idem);
  Result<json> set_order_status(const Tenant& t, std::int64_t id, const std::string& status);
  Result<json> cancel_order(const Tenant& t, std::int64_t id, const std::string& reason);
  Result<json> split_bill(const Tenant& t, std::int64_t id, const std::string& split_type,
                          const json& splits);
  Result<Created> record_payment(const Tenant& t, const PaymentInput& in,
                                 const std::optional<Idempotency>& idem);
  // The outlet's open kitchen tickets, oldest first, as JSON text.
  Result<std::string> kitchen_tickets(const Tenant& t);
  Result<json> set_ticket_status(const Tenant& t, std::int64_t id, const std::string& status);

 private:
  Result<Created> idempotent(const Tenant& t, const std::string& scope,
                             const std::optional<Idempotency>& idem,
                             const std::function<Result<Created>(Connection&)>& create);
  std::unique_ptr<Database> db_;
  struct OrderListCache;
  std::unique_ptr<OrderListCache> list_cache_;
};

}  // namespace zelmora::store
