#pragma once
// The wire form of orders, payments, invoices and kitchen tickets: the one place their answers
// are written. A field added to an order, payment or ticket row is written here.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/src/domain/tenant.h"
#include "server/src/store/order_types.h"

namespace zelmora::api {

using nlohmann::json;

// The order with its lines, as JSON text.
std::string order_text(const store::OrderRow& o);
// The order as a tree (its members sorted, as nlohmann writes objects), for answers built as one.
json order_json(const store::OrderRow& o);
// {"order": …} with its items, invoices, payments, kitchen tickets and delivery, as JSON text.
std::string order_detail_text(const store::OrderDetail& d);
// The orders of a list as a JSON array, as text.
std::string order_list_text(const store::OrderList& list);

json order_invoice_json(const store::OrderInvoiceRow& v);
json payment_json(const store::PaymentRow& p);
// {payment, invoice (null until the bill is covered), order_id, order}.
json payment_answer(const store::PaymentRecorded& r);

// A kitchen ticket, its "table_number" the order's table number as stored ("" for none).
std::string ticket_text(const store::TicketRow& t);
std::string ticket_list_text(const std::vector<store::TicketRow>& tickets);

// The written order lists per outlet and window, each beside the snapshot it was written from:
// while the store hands out the same snapshot, readers share the same text (and its compressed
// form, which the application keeps per text).
class OrderListAnswers {
 public:
  std::shared_ptr<const std::string> text_of(const domain::Tenant& t, int days,
                                             std::shared_ptr<const store::OrderList> list);

 private:
  struct Entry {
    std::shared_ptr<const store::OrderList> from;
    std::shared_ptr<const std::string> text;
  };
  std::mutex mu_;
  std::map<std::tuple<std::int64_t, std::int64_t, int>, Entry> entries_;
};

}  // namespace zelmora::api
